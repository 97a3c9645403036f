#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "engine/cmd/site_map/site_download.h"
#include "geo/geocode.h"
#include "geo/parcels.h"
#include "geo/region.h"
#include "geom/vec.h"
#include "image/image.h"
#include "json/json.h"
#include "ui/app/background_task.h"
#include "ui/app/cached.h"
#include "ui/kit/texture.h"

// What the "Site from Map" window keeps: the address found, the preview around it, the plot's parcels and the square
// to capture, and the one background task that runs for it.
namespace qm::ui {

/// The aerial photo and the parcels around a chosen address. Coordinates are metres in the region's grid.
struct SitePreview {
  RgbaImage image;
  std::vector<geo::Parcel> parcels;
  std::optional<std::string> parcels_error;
  geo::SiteBox box;
};

struct SearchDone {
  Result<std::vector<geo::AddressHit>, std::string> hits;
};
struct PreviewDone {
  Result<SitePreview, std::string> preview;
};
struct CaptureDone {
  SiteDownload download;
};

/// The one message of a task.
using SiteMapMessage = std::variant<SearchDone, PreviewDone, CaptureDone>;

struct SiteMapTask {
  TaskReceiver<SiteMapMessage> message;
  std::uint64_t document_generation = 0;  ///< Of the document open when it started.
};

/// The square around a chosen address that the preview shows, metres.
inline constexpr double kPreviewSide = 120;
/// The sides of the capture square that the window offers, metres; the fit to a plot takes the first that holds it.
inline constexpr double kSiteMapSides[] = {30, 45, 60, 90, 120};
/// The most parcels a plot may have.
inline constexpr std::size_t kMaxPlotParcels = 20;

struct SiteMapState {
  bool open = false;
  std::string query;
  std::vector<geo::AddressHit> hits;
  std::optional<std::size_t> chosen;
  std::optional<Vec2> centre;         ///< Of the capture square.
  std::vector<std::string> selected;  ///< The plot's parcels, in the order they were added.
  double side = 60;                   ///< Of the capture square, metres.
  double resolution = 0.1;            ///< Metres of ground in a photo pixel.
  bool with_photo = true;
  bool with_parcel = true;
  bool with_heights = true;
  bool with_buildings = true;
  bool with_trees = true;
  std::optional<std::string> busy;  ///< What the running task does.
  std::optional<std::string> error;
  std::optional<SitePreview> preview;
  std::optional<kit::Texture> preview_texture;
  std::optional<SiteMapTask> task;

  /// By the arguments it is read from.
  Cached<std::optional<MapCaptureArgs>, Json> request;
  /// Whether the model holds a captured site, by the session's revision.
  Cached<bool> site_held;
};

/// The preview's parcels that are on the plot, in the order of the plot.
std::vector<const geo::Parcel*> plot_parcels(const SiteMapState& state);

/// A click at a plan point: it adds the parcel there to the plot, or else moves the capture square.
void site_map_click(SiteMapState& state, Vec2 point);

/// Centres the capture square on the plot's parcels and grows it to hold them with 10 m to spare.
void fit_capture_area(SiteMapState& state);

/// The arguments of `map_capture` for the chosen address; null without one.
Json capture_args(const SiteMapState& state);

/// The capture that `map_capture` would accept for the state, or none.
std::optional<MapCaptureArgs> site_capture_request(SiteMapState& state);

}  // namespace qm::ui
