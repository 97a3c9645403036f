/*
 * Settles the plane of a mesh face on both sides of welding. `plane_as_given` takes it from the
 * raw corners; `settle_polygon` computes it again from the welded outer ring and needs the given
 * one only to tell front from back.
 */
#include "model/edit/welded_polygon.h"

#include <optional>

#include "geom/ring.h"
#include "model/topology/coplanar.h"

namespace qm {

ModelResult<Plane> plane_as_given(std::span<const Vec3> outline, HoleLoops holes) {
  const std::optional<Plane> plane = polygon_normal(outline);
  if (!plane) return fail(ModelError::degenerate("face outline"));
  if (!polygon_lies_in_plane(outline, holes, *plane)) return fail(ModelError::not_planar());
  return *plane;
}

ModelResult<bool> settle_polygon(WeldedPolygon& polygon, const Plane& given) {
  WeldedRing& outer = polygon.rings.front();
  if (outer.keys.size() < 3) return fail(ModelError::degenerate("loop shorter than 3 edges"));

  bool turned = false;
  std::optional<Vec3> normal = vec3_normalize_checked(polygon_area_vector(outer.points));
  if (!normal) return fail(ModelError::degenerate("zero-area face"));
  // Welding can turn a sliver over.
  if (dot(*normal, given.normal) < 0) {
    outer.reverse();
    normal = -*normal;
    turned = true;
  }
  const std::optional<Plane> plane = plane_from_point_normal(mean_point(outer.points), *normal);
  if (!plane) return fail(ModelError::degenerate("face plane"));
  polygon.plane = *plane;

  for (WeldedRing& ring : polygon.rings) {
    // Holes run against the outer ring, so one whose area vector points along the normal is
    // reversed.
    if (&ring != &outer && dot(polygon_area_vector(ring.points), plane->normal) > 0) {
      ring.reverse();
      turned = true;
    }
    if (!polygon_lies_in_plane(ring.points, {}, *plane)) return fail(ModelError::not_planar());
  }
  // Sides compare without direction: an outer side from key 3 to 7 and a hole's side from 7 to 3
  // both count as (3, 7) and fail here.
  if (!polygon.is_triangle() && polygon.repeats_a_side()) {
    return fail(ModelError::degenerate("loop uses an edge twice"));
  }
  return turned;
}

}  // namespace qm
