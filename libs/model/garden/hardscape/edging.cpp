/*
 * Builds a steel or kerb edging as a wall along a closed outline, following the height of the
 * terrain. The outline becomes a path, the path is cut into stations, and each stretch between two
 * stations gets one section.
 */
#include "model/garden/hardscape/edging.h"

#include <vector>

#include "model/plan/plan_path.h"
#include "model/terrain/solid_band.h"

namespace qm {
namespace {

/// Inches: how deep the edging goes below the surface, how far it stands proud of it, and half its width.
struct EdgingSize {
  double depth = 0;
  double proud = 0;
  double half_width = 0;
};

// In millimetres, steel goes 100 deep, stands 15 proud and is 6 wide; the kerb has 200, 25 and
// 125.
constexpr EdgingSize kSteel{3.937007874015748, 0.5905511811023622, 0.11811023622047245};
constexpr EdgingSize kKerb{7.874015748031496, 0.984251968503937, 2.4606299212598426};
/// 250 mm.
constexpr double kEdgingSpacing = 9.84251968503937;

}  // namespace

ModelResult<TerrainMesh> edging_along(const TerrainIndex& terrain, std::span<const Vec2> outline, Edging kind,
                                      const FaceAttrs& attrs, double offset) {
  // Must come before the size is chosen, which takes all but steel for a kerb.
  if (kind == Edging::None) return fail(ModelError::not_allowed("no edging"));
  const EdgingSize size = kind == Edging::Steel ? kSteel : kKerb;
  const PlanPath path = QM_TRY(closed_plan_path(outline));
  const std::vector<double> stations = QM_TRY(path_stations(path, 0, path.stations.back(), {}, kEdgingSpacing));
  std::vector<WallSection> sections;
  for (std::size_t i = 0; i + 1 < stations.size(); ++i) {
    const auto height = terrain.height(path_point_at(path, stations[i]));
    if (!height) return fail(ModelError::not_allowed("the edging must lie over the terrain"));
    // Over a surface at 100, steel runs from about 96.06 to 100.59.
    const double surface = height->second + offset;
    sections.push_back({stations[i], surface - size.depth, surface + size.proud, surface + size.proud});
  }
  return wall_from_sections(path, sections, true, attrs, size.half_width);
}

}  // namespace qm
