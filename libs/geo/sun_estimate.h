#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geo/buildings.h"
#include "geo/height_grid.h"
#include "geo/shadow_mask.h"
#include "geom/vec.h"

// Where the sun stood when the aerial photo was taken, read from the shadows of the buildings.
namespace qm::geo {

struct SunEstimate {
  /// Where shadows fall on the ground: (sin a, cos a) for a bearing a from +y towards +x.
  Vec2 shadow_dir;
  /// Metres of shadow per metre of height: 1 / tan(elevation).
  double shadow_ratio = 0;
  std::uint64_t buildings = 0;  ///< Whose roofs were used.
  double agreement = 0;         ///< Share of shadow under the cast shadows, 0.6 to 1.

  bool operator==(const SunEstimate&) const = default;
};

/// The sun whose cast roof shadows land best on the photo's shadows; none without two usable buildings or a clear
/// agreement. The candidates are scored in parallel, with the same choice as one after another.
std::optional<SunEstimate> sun_from_shadows(const PhotoShadowMask& mask, const HeightGrid& surface,
                                            const HeightGrid& terrain, const std::vector<BuildingFootprint>& buildings);

/// The building's height above the terrain, from its surface heights: 1.5 to 150 m.
std::optional<double> building_height(const BuildingFootprint& building, const HeightGrid& surface,
                                      const HeightGrid& terrain);

}  // namespace qm::geo
