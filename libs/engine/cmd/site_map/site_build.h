#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/function_ref.h"
#include "engine/cmd/site_map/site_download.h"
#include "engine/error.h"
#include "geo/height_grid.h"
#include "geo/parcels.h"
#include "geom/vec.h"
#include "image/image.h"
#include "json/fwd.h"
#include "model/core/ids.h"

// The starting model of a garden, built from what a site capture downloaded. The model's origin is the south-west
// corner of the capture square; x runs east, y north, and heights are measured from the ground at the address.
namespace qm {

struct Session;

/// What the build has settled before it places the buildings and trees that stand on the site.
struct SiteFrame {
  const MapCaptureArgs& request;
  const SiteDownload& download;
  geo::SiteBox square;
  Vec2 origin;                               ///< The grid point at the model's origin.
  double datum_z = 0;                        ///< Metres; 0 without a terrain.
  double fill_z = 0;                         ///< Metres: where the terrain grid has no height, the terrain's.
  const geo::HeightGrid* terrain = nullptr;  ///< The terrain grid that the site terrain was built from.
  const geo::HeightGrid* surface = nullptr;  ///< The surface grid, when enough of it holds heights.
  std::vector<geo::Parcel> plot;             ///< The parcels of the plot, in the plot's order.
  const RgbaImage* photo = nullptr;          ///< The decoded aerial photo.
  TagId existing;
  TagId surroundings;
  std::vector<std::string>& notes;
  std::vector<std::string>& credits;
};

/// The grid when at least a fifth of its cells hold a height; otherwise none, and with `notes` a note that says so.
const geo::HeightGrid* usable_height_grid(const std::optional<geo::HeightGrid>& grid, std::vector<std::string>* notes);

/// The height of the site terrain at a grid point, in model inches, as the terrain is built: the grid's height above
/// the datum, or the fill height where the grid has none; 0 without a terrain.
double site_ground_inches(const SiteFrame& site, Vec2 point);

/// The model points of a line from `from` to `to` (grid metres) cut into `pieces`, from index `first` to `last`
/// inclusive, each 3 cm above `ground` (model inches at a grid point).
std::vector<Vec3> terrain_profile_points(Vec2 from, Vec2 to, std::size_t pieces, Vec2 origin,
                                         FunctionRef<double(Vec2)> ground, std::size_t first, std::size_t last);

/// Builds the site in the model's root and gives the capture's answer; on a failure the command's step puts the
/// model back.
CommandResult build_site_model(Session& session, const MapCaptureArgs& request, const SiteDownload& download);

}  // namespace qm
