#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/args.h"
#include "engine/error.h"
#include "geo/buildings.h"
#include "geo/height_grid.h"
#include "geo/parcels.h"
#include "geo/rasters.h"
#include "geo/region.h"
#include "json/fwd.h"

// The request of a site capture, and the download of its sources from the public geodata services.
namespace qm {

/// A checked capture request. Distances are metres in the region's grid.
struct MapCaptureArgs {
  geo::Region region = geo::Region::BeFlanders;
  double x = 0;  ///< The address.
  double y = 0;
  double latitude = 0;
  double longitude = 0;
  std::string label;                 ///< At most 200 characters.
  std::vector<std::string> parcels;  ///< The plot's parcels, at most 20 ids of at most 60 characters.
  double side = 60;                  ///< Of the square around the address.
  double resolution = 0.1;           ///< Metres of ground in a photo pixel.
  bool photo = true;
  bool parcel = true;
  bool heights = true;
  bool buildings = true;
  bool trees = true;
  bool relief = false;  ///< Whether the terrain keeps its relief after the build.

  bool operator==(const MapCaptureArgs&) const = default;
};

/// What arrived of a capture's sources; each that failed left a note.
struct SiteDownload {
  std::vector<geo::Parcel> parcels;
  std::vector<std::string> notes;
  MapCaptureArgs request;
  std::optional<geo::Orthophoto> photo;
  std::optional<geo::HeightGrid> terrain;
  std::optional<geo::HeightGrid> surface;
  std::optional<std::vector<geo::BuildingFootprint>> buildings;
};

/// The arguments of `map_capture`, checked, or the refusal of the first that is wrong.
EngineResult<MapCaptureArgs> read_map_capture_args(const Args& args);

/// The arguments that `read_map_capture_args` reads back as `request`.
Json map_capture_args_json(const MapCaptureArgs& request);

/// The square that a request captures, centred on its address.
geo::SiteBox capture_square(const MapCaptureArgs& request);

/// The height service that terrain grids are asked of first: `QUILLMERE_HEIGHTS_BASE` with the region's name, when
/// that is an https address; none for France and otherwise.
std::optional<std::string> heights_service_base(geo::Region region);

/// The pixels along each side of a capture's photo.
std::uint32_t capture_photo_pixels(const MapCaptureArgs& request);

/// Fetches the sources that `request` asks for, five at once, and waits for all of them. `version` names the program
/// to the services.
SiteDownload download_site_data(const MapCaptureArgs& request, std::string_view version);

}  // namespace qm
