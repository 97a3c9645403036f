/*
 * Finds the footprint of a placed instance in two stages. It carries the faces of the definition
 * through the instance's transform and keeps the best near-horizontal one; if none qualifies, it
 * projects the vertices onto the plan and takes their hull. Only the definition's own faces and
 * vertices are read, so instances nested in it add nothing.
 */
#include "model/components/base_outline.h"

#include <algorithm>
#include <cmath>

#include "geom/convex_hull.h"
#include "geom/mat.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

// Allows a tilt of up to about 2.56 degrees, whose cosine is 0.999.
constexpr double kHorizontalCosine = 0.999;
constexpr double kSameBase = 0.001;

/// The face's normal carried into the container's frame, when it is horizontal there.
std::optional<Vec3> horizontal_normal(const Mat4& inverse_transpose, const Vec3& normal) {
  // The inverse transpose keeps a normal perpendicular to its face under uneven scaling, where the
  // plain transform would tilt it.
  const Vec3 carried = mat4_transform_vector(inverse_transpose, normal);
  const double size = length(carried);
  if (!std::isfinite(size) || size < 1e-12) return std::nullopt;
  const Vec3 unit = carried / size;
  if (!is_finite(unit) || std::abs(unit.z) < kHorizontalCosine) return std::nullopt;
  return unit;
}

}  // namespace

std::optional<BaseOutline> instance_base_outline(const Model& model, Owner owner, InstanceId id) {
  const auto container = entities_of(model, owner);
  if (!container) return std::nullopt;
  const ComponentInstance* instance = instance_by_id(**container, id);
  if (!instance) return std::nullopt;
  const ComponentDefinition* definition = find_definition(model, instance->definition);
  if (!definition) return std::nullopt;
  const Mat4& m = instance->transform;
  const Entities& entities = definition->entities;

  if (const std::optional<Mat4> inverse = mat4_inverse(m)) {
    const Mat4 inverse_transpose = mat4_transpose(*inverse);
    std::optional<BaseOutline> chosen;
    for (const auto& [face_id, face] : entities.faces) {
      const std::optional<Vec3> normal = horizontal_normal(inverse_transpose, face.plane.normal);
      if (!normal) continue;
      BaseOutline candidate;
      for (const Vec3& p : loop_points(entities, face.outer)) candidate.points.push_back(mat4_transform_point(m, p));
      if (candidate.points.empty()) continue;
      candidate.base = std::ranges::min(candidate.points, {}, &Vec3::z).z;
      if (!std::isfinite(candidate.base)) continue;
      // With an upward face at height 0 chosen, a downward one at 0.0005 replaces it, but an
      // upward one at -0.0005 does not, being less than 0.001 lower.
      if (!chosen || candidate.base < chosen->base - kSameBase ||
          (normal->z < 0 && std::abs(candidate.base - chosen->base) <= kSameBase)) {
        chosen = std::move(candidate);
      }
    }
    if (chosen) return chosen;
  }

  std::vector<Vec2> plan;
  double base = kInfinity;
  for (const auto& [vertex_id, vertex] : entities.vertices) {
    const Vec3 p = mat4_transform_point(m, vertex.position);
    plan.push_back({p.x, p.y});
    base = std::min(base, p.z);
  }
  const std::vector<Vec2> hull = convex_hull_2d(plan);
  // Two or fewer hull points enclose no area, as when all vertices lie on one line in plan.
  if (hull.size() <= 2 || !std::isfinite(base)) return std::nullopt;
  BaseOutline outline{{}, base};
  for (const Vec2 p : hull) outline.points.push_back(at_height(p, base));
  return outline;
}

}  // namespace qm
