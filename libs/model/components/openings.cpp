/*
 * Works out the holes that glued instances cut from the flat faces of their definitions. Outlines
 * are gathered by footprints, thinned to the outermost by opening_loops, and carried through an
 * instance's transform onto a face by placed_on. From there opening_holes admits them one by one
 * through opening_fits and leaves the model as it is, whereas run_glue compares them with the
 * face's real holes and edits the model.
 */
#include "model/components/openings.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "geom/segment.h"
#include "model/components/glue.h"
#include "model/components/instances.h"
#include "model/core/tolerances.h"
#include "model/edit/edit_frame.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

using Ring = std::span<const Vec3>;

// Bounds the pairwise comparison in opening_loops. Once 64 loops are accepted, the remaining faces
// are ignored.
constexpr std::size_t kMaxOpeningLoops = 64;
constexpr double kLevelCosine = 0.999999;

/// The outer loops of the faces in the xy plane, laid exactly into it.
OpeningLoops footprints(const Entities& contents) {
  OpeningLoops loops;
  for (const auto& [id, face] : contents.faces) {
    if (loops.size() == kMaxOpeningLoops) break;
    if (!(std::abs(face.plane.normal.z) >= kLevelCosine)) continue;
    std::vector<Vec3> points = loop_points(contents, face.outer);
    const auto on_plane = [](const Vec3& p) { return is_finite(p) && std::abs(p.z) <= kTolerance; };
    if (points.size() < 3 || !std::ranges::all_of(points, on_plane)) continue;
    for (Vec3& point : points) point.z = 0;
    loops.push_back(std::move(points));
  }
  return loops;
}

bool is_outside(const Vec3& point, const Plane& plane, Ring ring) {
  return point_in_polygon(point, plane, ring, {}, kTolerance) == PointInPolygon::Outside;
}

/// For loops in the xy plane.
bool lies_within(Ring inner, Ring outer) {
  return std::ranges::none_of(inner, [&](const Vec3& point) { return is_outside(point, Plane(), outer); });
}

/// Whether `test(a, b)` holds for a side of the closed ring.
template <class Point, class Test>
bool any_side(const std::vector<Point>& ring, Test test) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    if (test(ring[i], ring[(i + 1) % ring.size()])) return true;
  }
  return false;
}

// Sides cross when each has its ends strictly on opposite sides of the other. A mere touch gives a
// product of zero, so the end distances catch it: for a from (0,0) to (2,0) and b from (1,0) to
// (1,1), near(b1, a1, a2) holds.
bool sides_cross_or_touch(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
  const auto straddle = [](Vec2 p, Vec2 q, Vec2 r, Vec2 s) { return orientation(p, q, r) * orientation(p, q, s) < 0; };
  const auto near = [](Vec2 point, Vec2 p, Vec2 q) { return point_segment_distance_2d(point, p, q) <= kTolerance; };
  return (straddle(a1, a2, b1, b2) && straddle(b1, b2, a1, a2)) || near(b1, a1, a2) || near(b2, a1, a2) ||
         near(a1, b1, b2) || near(a2, b1, b2);
}

bool loops_cross_or_touch(const PlaneBasis& basis, Ring first, Ring second) {
  const std::vector<Vec2> a = basis.to_2d(first);
  const std::vector<Vec2> b = basis.to_2d(second);
  return any_side(a, [&](Vec2 a1, Vec2 a2) {
    return any_side(b, [&](Vec2 b1, Vec2 b2) { return sides_cross_or_touch(a1, a2, b1, b2); });
  });
}

/// Whether `loop` can be a further hole of a face that has these openings already.
bool opening_fits(Ring loop, const Plane& plane, const FacePoints& face, const OpeningLoops& openings) {
  if (loop.size() < 3 || !all_finite(loop) || polygon_area(loop) <= kMinFaceArea) return false;
  const PlaneBasis basis(plane);
  const Aabb reach = aabb_of(loop).grown(kGlueTolerance);
  const auto inside_face = [&](const Vec3& point) {
    return point_in_polygon(point, plane, face.outer, {}, kTolerance) == PointInPolygon::Inside;
  };
  const auto clear_of = [&](Ring hole) {
    // Boxes that are apart spare the costlier tests. Otherwise, once no sides meet, the loops are
    // either apart or one encloses the other, and one corner of each is enough to tell.
    return !reach.overlaps(aabb_of(hole)) ||
           (!loops_cross_or_touch(basis, loop, hole) && is_outside(loop.front(), plane, hole) &&
            is_outside(plane.project(hole.front()), plane, loop));
  };
  // Corners inside the face are not enough: in a U-shaped face they can all lie in the two arms
  // while the loop spans the gap, which the side test finds.
  return std::ranges::all_of(loop, inside_face) && !loops_cross_or_touch(basis, loop, face.outer) &&
         std::ranges::all_of(face.holes, clear_of) && std::ranges::all_of(openings, clear_of);
}

/// A definition's outlines as an instance puts them on `plane`, clockwise.
OpeningLoops placed_on(const Plane& plane, const Mat4& transform, OpeningLoops loops) {
  for (auto& loop : loops) {
    for (Vec3& point : loop) point = plane.project(mat4_transform_point(transform, point));
    // Judged after the transform, because a mirroring instance turns the loop round. An area
    // vector along the normal means counter-clockwise.
    if (dot(polygon_area_vector(loop), plane.normal) > 0) std::ranges::reverse(loop);
  }
  return loops;
}

bool runs_along(const std::vector<Vec3>& points, const std::vector<Vec3>& ring) {
  return std::ranges::all_of(points, [&](const Vec3& point) {
    return any_side(ring,
                    [&](const Vec3& a, const Vec3& b) { return point_near_segment(point, a, b, kGlueTolerance); });
  });
}

/// Takes holes, by ascending index, out of a face. Their edges go too unless they bound something else.
ModelResult<> remove_face_holes(Entities& entities, FaceId id, std::span<const std::size_t> holes) {
  return run_edit(entities, [&]() -> ModelResult<> {
    std::vector<EdgeId> edges;
    std::vector<Loop>& inner = entities.faces.at_mut(id).inner;
    // Goes from the highest index down, so that the indices still to come stay valid: erasing hole
    // 1 before hole 3 would shift 3 to 2.
    for (auto hole = holes.rbegin(); hole != holes.rend(); ++hole) {
      for (const EdgeUse& use : inner.at(*hole)) edges.push_back(use.edge);
      inner.erase(inner.begin() + *hole);
    }
    for (const EdgeId edge : edges) {
      erase(entities.edges.at_mut(edge).faces, id);
      remove_edge_if_unused(entities, edge);
    }
    return {};
  });
}

}  // namespace

OpeningLoops opening_loops(const Entities& contents) {
  const OpeningLoops all = footprints(contents);
  OpeningLoops outermost;
  for (const auto& loop : all) {
    const auto swallows = [&](const std::vector<Vec3>& other) {
      if (&other == &loop || !lies_within(loop, other)) return false;
      // A clearly larger loop around this one swallows it. When the areas are about equal and each
      // covers the other, the earlier one in `all` wins, so two coincident outlines leave one and
      // not none.
      return polygon_area(other) > polygon_area(loop) + kMinFaceArea || (&other < &loop && lies_within(other, loop));
    };
    if (std::ranges::none_of(all, swallows)) outermost.push_back(loop);
  }
  return outermost;
}

// Prefers a point inside the first outline, since the centre of a concave shape can lie outside
// it. Without such a point it uses the centre of the vertices' bounding box in plan.
Vec3 opening_anchor(const Entities& contents) {
  if (const OpeningLoops loops = opening_loops(contents); !loops.empty()) {
    if (const auto point = interior_point(loops.front(), {}, kUnitZ)) return at_height(point->xy(), 0);
  }
  Aabb2 plan;
  for (const auto& [id, vertex] : contents.vertices) plan.add(vertex.position.xy());
  return plan.empty() ? Vec3() : at_height(plan.center(), 0);
}

OpeningMap opening_holes(const Model& model, const Entities& entities, Visibility visibility) {
  OpeningMap openings;
  std::unordered_map<DefinitionId, OpeningLoops> outlines;
  for (const auto& [id, instance] : entities.instances) {
    if (!instance.glued_to || (visibility == Visibility::VisibleOnly && !instance_visible(model, instance))) continue;
    const ComponentDefinition* definition = find_definition(model, instance.definition);
    if (!definition || !definition->behavior.cut_opening || definition->behavior.glue_to == GlueTo::None) continue;
    const Face* face = entities.faces.get(*instance.glued_to);
    if (!face || !instance_lies_in_plane(instance, face->plane)) continue;

    const auto [outline, is_new] = outlines.try_emplace(instance.definition);
    if (is_new) outline->second = opening_loops(definition->entities);
    const FacePoints points = face_points(entities, *face);
    OpeningLoops& kept = openings[*instance.glued_to];
    for (auto& loop : placed_on(face->plane, instance.transform, outline->second)) {
      // `kept` grows as this runs, so a loop is also tested against earlier loops of its own
      // instance.
      if (opening_fits(loop, face->plane, points, kept)) kept.push_back(std::move(loop));
    }
  }
  // The lookup in `openings` above makes an entry even when no loop then fits.
  std::erase_if(openings, [](const auto& entry) { return entry.second.empty(); });
  return openings;
}

ModelResult<std::size_t> run_glue(Model& model, Owner owner, InstanceId id) {
  const ComponentInstance instance = *QM_TRY(require_instance(model, owner, id));
  const ComponentDefinition* definition = find_definition(model, instance.definition);
  if (!instance.glued_to || !definition || !definition->behavior.cut_opening) return 0;
  const Entities& entities = *QM_TRY(entities_of(model, owner));
  QM_TRY(require_entity(entities, *instance.glued_to));

  const Face& face = entities.faces.at(*instance.glued_to);
  const OpeningLoops outlines = placed_on(face.plane, instance.transform, opening_loops(definition->entities));
  std::vector<std::size_t> covered;
  for (std::size_t index = 0; index < face.inner.size(); ++index) {
    const std::vector<Vec3> hole = loop_points(entities, face.inner[index]);
    // Both directions are needed: a triangle on three corners of a square outline runs along it,
    // but the square's fourth corner is off the triangle's sides. A square hole with an extra
    // point midway along a side still matches.
    const auto matches = [&](const auto& outline) { return runs_along(hole, outline) && runs_along(outline, hole); };
    if (std::ranges::any_of(outlines, matches)) covered.push_back(index);
  }
  // `covered` was filled in ascending order, as remove_face_holes requires.
  if (!covered.empty()) QM_TRY(remove_face_holes(*QM_TRY(entities_of_mut(model, owner)), *instance.glued_to, covered));
  return covered.size();
}

}  // namespace qm
