/*
 * Finds the entities of the open context that a loop drawn over a view encloses or touches, and
 * changes the selection by them. Each entity's points are carried to world coordinates, laid flat
 * by the projection and held against the loop, whose sides sit in a box tree. The loop must come
 * in the flat coordinates that `lasso_project` gives for the same projection. One count of tested
 * points is shared by the whole search; once it is used up, the remaining entities are passed over
 * and the hits so far still count.
 */
#include "engine/editing/lasso.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/curve_picks.h"
#include "engine/session.h"
#include "geom/box_edges.h"
#include "geom/box_tree.h"
#include "geom/polygon.h"
#include "model/components/instance_boxes.h"
#include "model/core/drawables.h"
#include "model/core/tags.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

constexpr std::size_t kMaxTestedPoints = 2'000'000;

// The tree holds boxes in space, so everything flat is put at height 0.
Aabb flat_box(Vec2 a, Vec2 b) { return aabb_of(at_height(a, 0), at_height(b, 0)); }

/// Whether `c` and `d` lie on different sides of the line through `a` and `b`. On the line counts as to its right.
bool parted_by(Vec2 a, Vec2 b, Vec2 c, Vec2 d) { return (orientation(a, b, c) > 0) != (orientation(a, b, d) > 0); }

/// The loop with a tree over its sides, so that a test looks only at those that can matter.
class IndexedLoop {
 public:
  // Box i belongs to the side from corner i to the next one, the last side leading back to corner
  // 0. The tree's visits hand these same numbers back.
  explicit IndexedLoop(std::span<const Vec2> corners) : corners_(corners) {
    std::vector<Aabb> boxes;
    for (std::size_t side = 0; side < corners.size(); ++side) boxes.push_back(flat_box(corners[side], end_of(side)));
    sides_ = BoxTree(boxes);
  }

  Vec2 first_corner() const { return corners_.front(); }

  /// The even-odd rule of `ring_contains`.
  bool contains(Vec2 p) const {
    bool inside = false;
    // Only sides whose box meets the ray from `p` towards +x can matter. In a square from 0 to 2,
    // (1, 1) crosses one side and is inside; (-1, 1) crosses two and is outside.
    sides_.visit_overlapping(flat_box(p, {kInfinity, p.y}), [&](std::uint32_t side) {
      if (crosses_ray(corners_[side], end_of(side), p)) inside = !inside;
    });
    return inside;
  }

  bool is_crossed_by(Vec2 a, Vec2 b) const {
    bool crossed = false;
    sides_.visit_overlapping(flat_box(a, b), [&](std::uint32_t side) {
      // Two segments cross when each has the ends of the other on different sides. `crossed` is
      // written anew for each side, so the visit has to end at the first hit.
      crossed = parted_by(a, b, corners_[side], end_of(side)) && parted_by(corners_[side], end_of(side), a, b);
      return !crossed;
    });
    return crossed;
  }

 private:
  Vec2 end_of(std::size_t side) const { return corners_[(side + 1) % corners_.size()]; }

  // Borrowed: the corners must outlive this object.
  std::span<const Vec2> corners_;
  BoxTree sides_;
};

/// Holds the entities of the open context against the loop.
class LassoTest {
 public:
  LassoTest(const Session& session, const LassoProjection& projection, std::span<const Vec2> loop, LassoMode mode)
      : entities_(open_entities(session)),
        to_world_(edit_context_transform(session)),
        projection_(projection),
        loop_(loop),
        mode_(mode),
        boxes_(session.model) {}

  // Asked before an entity is tested, not during the test, so the last one may carry the count
  // past the limit.
  bool exhausted() const { return tested_points_ >= kMaxTestedPoints; }

  bool takes(EdgeId edge) { return takes(edge_points(entities_, edge).value()); }

  // Only the outer loop is tested, since the holes lie within it.
  bool takes(FaceId face) {
    const std::vector<Vec3> corners = loop_points(entities_, entities_.faces.at(face).outer);
    tested_points_ += corners.size();
    if (mode_ == LassoMode::Window) return encloses(corners);

    std::vector<Vec2> outline;
    // Starting from the last corner brings in the side that closes the loop.
    Flat previous = project(corners.back());
    for (const Vec3& corner : corners) {
      const Flat flat = project(corner);
      if (touches(previous, flat)) return true;
      if (flat) outline.push_back(*flat);
      previous = flat;
    }
    // A loop that is drawn within a face touches it too.
    return outline.size() == corners.size() && ring_contains(outline, loop_.first_corner());
  }

  bool takes(InstanceId instance) {
    const Aabb box = boxes_.of(entities_.instances.at(instance));
    if (box.empty()) return false;
    if (mode_ == LassoMode::Crossing) {
      return std::ranges::any_of(box_edges(box), [&](const Segment& edge) { return takes(edge); });
    }
    std::array<Vec3, 8> corners;
    for (unsigned i = 0; i < corners.size(); ++i) corners[i] = box.corner(i);
    tested_points_ += corners.size();
    return encloses(corners);
  }

 private:
  using Flat = std::optional<Vec2>;

  // Entities are stored in the coordinates of the open context, while the projection works in the
  // world's.
  Flat project(const Vec3& point) const { return lasso_project(projection_, mat4_transform_point(to_world_, point)); }

  bool takes(const Segment& line) {
    tested_points_ += 2;
    return mode_ == LassoMode::Window ? encloses(std::array{line.a, line.b})
                                      : touches(project(line.a), project(line.b));
  }

  // A point that has no projection counts as outside, so a window never takes what is partly
  // behind the eye.
  bool encloses(std::span<const Vec3> points) const {
    return std::ranges::all_of(points, [&](const Vec3& point) {
      const Flat flat = project(point);
      return flat && loop_.contains(*flat);
    });
  }

  // Testing both ends catches a side that lies wholly within the loop and so crosses nothing. A
  // side with an end that has no projection is passed over.
  bool touches(const Flat& a, const Flat& b) const {
    return a && b && (loop_.contains(*a) || loop_.contains(*b) || loop_.is_crossed_by(*a, *b));
  }

  const Entities& entities_;
  Mat4 to_world_;
  LassoProjection projection_;
  IndexedLoop loop_;
  LassoMode mode_;
  InstanceBoxes boxes_;
  std::size_t tested_points_ = 0;
};

}  // namespace

// `u` may be any direction at right angles to `forward`, so flat coordinates can be compared only
// when they come from the same projection.
std::optional<LassoProjection> lasso_projection(const Vec3& direction, std::optional<Vec3> eye) {
  const std::optional<Vec3> forward = vec3_normalize_checked(direction);
  if (!forward || (eye && !is_finite(*eye))) return std::nullopt;
  const Vec3 u = any_perpendicular(*forward);
  return LassoProjection{*forward, u, cross(*forward, u), eye};
}

std::optional<Vec2> lasso_project(const LassoProjection& projection, const Vec3& point) {
  constexpr double kSmallestDepth = 1e-9;
  const Vec3 seen = point - projection.eye.value_or(Vec3{});
  const double depth = projection.eye ? dot(projection.forward, seen) : 1;
  // Written as a negation so that a NaN depth is refused as well. In a parallel view the depth is
  // 1 and divides nothing away; in perspective a point 2 deep with offsets 2 and 4 along `u` and
  // `v` lands at (1, 2).
  if (!(depth > kSmallestDepth && depth < kInfinity)) return std::nullopt;
  const Vec2 flat = Vec2{dot(projection.u, seen), dot(projection.v, seen)} / depth;
  return is_finite(flat) ? std::optional(flat) : std::nullopt;
}

std::vector<EntityId> lasso_collect(const Session& session, const LassoProjection& projection,
                                    std::span<const Vec2> loop, LassoMode mode) {
  // Fewer than three corners enclose nothing, and the tests rely on there being a first corner.
  if (loop.size() < 3) return {};
  LassoTest test(session, projection, loop, mode);
  std::vector<EntityId> hits;
  for_each_drawable(open_entities(session), [&](auto id, const auto& attrs) {
    const bool shown = !attrs.hidden && tag_visible(session.model.tags, attrs.tag);
    if (shown && !test.exhausted() && test.takes(id)) hits.push_back(id);
  });
  return hits;
}

void lasso_apply(Session& session, std::span<const EntityId> hits, SelectOp op) {
  EntitySet picked;
  for (const EntityId hit : hits) {
    // An earlier hit on the same curve has already brought in all its edges, so a curve hit many
    // times is expanded once.
    if (picked.contains(hit)) continue;
    for (const EntityId id : curve_edges_of(session, hit)) picked.insert(id);
  }
  commit_change(session,
                op == SelectOp::Replace ? std::move(picked) : combine_selection(session.selection, op, picked.ids()));
}

}  // namespace qm
