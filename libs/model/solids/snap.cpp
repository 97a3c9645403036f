#include "model/solids/snap.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/face_cuts.h"

namespace qm {
namespace {

/// The corner and the side that are nearest to a point and within `kTolerance` of it; of equals, the first offered.
class NearestBoundary {
 public:
  explicit NearestBoundary(const Vec3& point) : point_(point) {}

  void offer(const FacePolygon& face) {
    const Aabb reach = Aabb{point_, point_}.grown(kTolerance);
    for_each_side(face, [&](const Vec3& from, const Vec3& to) {
      if (!reach.overlaps(aabb_of(from, to))) return;
      if (improves(distance(point_, from), corner_distance_)) corner = from;
      if (improves(point_segment_distance(point_, from, to), side_distance_)) side = Segment{from, to};
    });
  }

  /// The point of `side` that is nearest.
  Vec3 foot() const { return closest_point_on_segment(point_, side->a, side->b).point; }

  std::optional<Vec3> corner;
  std::optional<Segment> side;

 private:
  static bool improves(double distance, double& least) {
    if (!(distance <= kTolerance && distance < least)) return false;
    least = distance;
    return true;
  }

  Vec3 point_;
  double corner_distance_ = kInfinity;
  double side_distance_ = kInfinity;
};

/// The point moved into the first plane and, where that is near, onto its line with the next that crosses it.
Vec3 snap_to_planes(const Vec3& point, std::span<const Plane> planes) {
  if (planes.empty()) return point;
  for (const Plane& other : planes.subspan(1)) {
    const auto line = plane_meeting(planes.front(), other);
    if (!line) continue;
    const Vec3 foot = line->at(dot(point - line->origin, line->direction));
    if (distance(foot, point) <= kLooseTolerance) return foot;
    break;
  }
  return planes.front().project(point);
}

/// Finds the new place of each distinct point of an operand.
class OperandSnapper {
 public:
  OperandSnapper(const SolidOperand& target, WorkBudget& budget)
      : target_(target), budget_(budget), reach_(target.face_tree.bounds().grown(kTolerance)) {
    search_cost_ = target.faces.size();
    for (const FacePolygon& face : target.faces) for_each_point(face, [&](const Vec3&) { search_cost_ += 2; });
  }

  /// Notes the planes of the target in which the whole face lies.
  ModelResult<> note_shared_planes(const FacePolygon& face) {
    for (const std::uint32_t index : target_.faces_near(aabb_of(face.outer))) {
      const Plane& plane = target_.faces[index].plane;
      if (std::abs(dot(face.plane.normal, plane.normal)) < kParallelNormalCosine) continue;
      QM_TRY(budget_.charge(face.outer.size()));
      if (!lies_in_plane(face, plane)) continue;
      for_each_point(face, [&](const Vec3& point) { known(point).planes.push_back(plane); });
    }
    return {};
  }

  ModelResult<Vec3> snapped(const Vec3& point) {
    KnownPoint& entry = known(point);
    if (!entry.snapped) {
      if (reach_.contains(point)) QM_TRY(budget_.charge(search_cost_));
      entry.snapped = search(point, entry.planes);
    }
    return *entry.snapped;
  }

 private:
  struct KnownPoint {
    std::vector<Plane> planes;
    std::optional<Vec3> snapped;
  };

  KnownPoint& known(const Vec3& point) { return points_[{point.x, point.y, point.z}]; }

  /// A point that is only near a face stays where it is: moving it alone would bend its own faces off their planes,
  /// and the cuts find it within the tolerance anyway.
  Vec3 search(const Vec3& point, std::span<const Plane> planes) const {
    NearestBoundary nearest(point);
    for (const std::uint32_t index : target_.faces_near({point, point})) nearest.offer(target_.faces[index]);
    if (nearest.corner) return *nearest.corner;
    if (nearest.side) return nearest.foot();
    return snap_to_planes(point, planes);
  }

  const SolidOperand& target_;
  WorkBudget& budget_;
  Aabb reach_;
  std::uint64_t search_cost_ = 0;  ///< The target's faces, corners and sides.
  std::map<std::array<double, 3>, KnownPoint> points_;
};

/// True when a point moved.
ModelResult<bool> snap_loop(std::vector<Vec3>& loop, OperandSnapper& snapper) {
  bool moved = false;
  for (Vec3& point : loop) {
    const Vec3 snapped = QM_TRY(snapper.snapped(point));
    moved = moved || snapped != point;
    point = snapped;
  }
  return moved;
}

std::optional<Vec3> crossing_near(const Vec3& point, const Segment& first, const Segment& second) {
  if (vectors_parallel(first.b - first.a, second.b - second.a, kParallelSine)) return std::nullopt;
  const SegmentApproach approach = segment_segment_closest(first.a, first.b, second.a, second.b);
  const bool meets = approach.distance <= kTolerance && distance(approach.on_first, point) <= kLooseTolerance;
  return meets ? std::optional(approach.on_first) : std::nullopt;
}

}  // namespace

ModelResult<SolidOperand> snap_solid_operand(SolidOperand operand, const SolidOperand& target, WorkBudget& budget) {
  if (!operand.face_tree.bounds().overlaps(target.face_tree.bounds().grown(kTolerance))) return operand;
  OperandSnapper snapper(target, budget);
  for (const FacePolygon& face : operand.faces) QM_TRY(snapper.note_shared_planes(face));

  bool moved = false;
  for (FacePolygon& face : operand.faces) {
    moved |= QM_TRY(snap_loop(face.outer, snapper));
    for (std::vector<Vec3>& hole : face.inner) moved |= QM_TRY(snap_loop(hole, snapper));
  }
  if (!moved) return operand;

  for (FacePolygon& face : operand.faces) {
    const auto fitted = polygon_normal(face.outer);
    if (fitted && dot(fitted->normal, face.plane.normal) > 0) face.plane = *fitted;
  }
  return build_solid_operand(std::move(operand.faces), std::move(operand.edges));
}

ModelResult<SnappedPair> snap_solid_pair(SolidOperand earlier, SolidOperand later, WorkBudget& budget) {
  SolidOperand snapped_later = QM_TRY(snap_solid_operand(std::move(later), earlier, budget));
  SolidOperand snapped_earlier = QM_TRY(snap_solid_operand(std::move(earlier), snapped_later, budget));
  return SnappedPair{std::move(snapped_earlier), std::move(snapped_later)};
}

CutPoint snap_to_face_boundaries(const Vec3& point, const FacePolygon& first, const FacePolygon& second) {
  NearestBoundary a(point);
  NearestBoundary b(point);
  a.offer(first);
  b.offer(second);
  if (a.corner || b.corner) {
    const bool first_is_nearer = a.corner && (!b.corner || distance(point, *a.corner) <= distance(point, *b.corner));
    return {first_is_nearer ? *a.corner : *b.corner, SnapKind::OnVertex};
  }
  if (a.side && b.side) {
    if (const auto crossing = crossing_near(point, *a.side, *b.side)) return {*crossing, SnapKind::OnTwoEdges};
  }
  if (a.side || b.side) return {a.side ? a.foot() : b.foot(), SnapKind::OnEdge};
  return {point, SnapKind::Free};
}

}  // namespace qm
