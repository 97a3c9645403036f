#include "model/solids/parting_clearance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/core/tolerances.h"
#include "model/solids/snapped_face_parting.h"

namespace qm {
namespace {

/// The end of a parting side from `from` to `to` nearer where a side of the other solid passes it as `approach` tells.
const Vec3& nearer_end(const Vec3& from, const Vec3& to, const SegmentApproach& approach) {
  return distance(approach.on_first, from) <= distance(approach.on_first, to) ? from : to;
}

/// Whether a side of the other solid from `a` to `b`, which passes a parting side from `from` to `to` as `approach`
/// tells, does so within `kFarthestLaying` of an end of it, and comes no nearer to it, less the tolerance, than to that
/// end.
bool passes_as_near_by_end(const Vec3& from, const Vec3& to, const Vec3& a, const Vec3& b,
                           const SegmentApproach& approach) {
  const Vec3& end = nearer_end(from, to, approach);
  return distance(approach.on_first, end) <= kFarthestLaying &&
         point_segment_distance(end, a, b) <= approach.distance + kTolerance;
}

/// Whether a side of the other solid from `a` to `b`, which passes a parting side from `from` to `to` as `approach`
/// tells, floats past an end of it: it passes within `kFarthestLaying` of that end, lies farther than the tolerance off
/// the face's `plane` there, and comes no nearer to the parting side, less the tolerance, than to the end itself. The
/// snap saw that corner beside the other solid's side and left the two apart, and the face's own sides from it pass the
/// other's side about as near: the parting side brings it no nearer, and floating over the face there it comes through
/// none of the pieces.
bool floats_past_end(const Vec3& from, const Vec3& to, const Vec3& a, const Vec3& b, const SegmentApproach& approach,
                     const Plane& plane) {
  return passes_as_near_by_end(from, to, a, b, approach) &&
         std::abs(plane.signed_distance(approach.on_second)) > kTolerance;
}

/// Whether a side of the other solid from `a` to `b`, which passes a parting side from `from` to `to` as `approach`
/// tells, lies in the face past an end of it: both its ends lie within the tolerance of the face's `plane`, it passes
/// the parting side within the tolerance, within `kFarthestLaying` of an end, and comes no nearer to it, less the
/// tolerance, than to that end. The snap saw the end beside the other solid's side and left the two apart; lying in
/// the face within the tolerance of the parting side, the side is met alike by the cuts of the pieces on either hand.
bool lies_past_end(const Vec3& from, const Vec3& to, const Vec3& a, const Vec3& b, const SegmentApproach& approach,
                   const Plane& plane) {
  return approach.distance <= kTolerance && std::abs(plane.signed_distance(a)) <= kTolerance &&
         std::abs(plane.signed_distance(b)) <= kTolerance && passes_as_near_by_end(from, to, a, b, approach);
}

/// Whether a side runs alike with a side of `other` and passes within `kFarthestLaying` of it, away from its own ends,
/// without lying on it: the two cross, or pass each other, at a hair's angle. A face parted into pieces of planes of
/// their own leaves the sliver between two such sides to neither solid.
bool runs_beside_a_side(const Vec3& from, const Vec3& to, const SolidOperand& other) {
  const Vec3 along = to - from;
  bool beside = false;
  for (const std::uint32_t index : other.faces_near(aabb_of(from, to).grown(kFarthestLaying))) {
    for_each_side(other.faces[index], [&](const Vec3& a, const Vec3& b) {
      if (beside || !(length(cross(along, b - a)) <= kAlikeSine * length(along) * length(b - a))) return;
      const SegmentApproach approach = segment_segment_closest(from, to, a, b);
      const bool on_it =
          point_line_distance(a, from, along) <= kMostFaceBend && point_line_distance(b, from, along) <= kMostFaceBend;
      beside = !on_it && approach.distance <= kFarthestLaying && distance(approach.on_first, from) > kTolerance &&
               distance(approach.on_first, to) > kTolerance;
    });
    if (beside) return true;
  }
  return false;
}

}  // namespace

bool passes_clear(const Vec3& from, const Vec3& to, const SolidOperand& other, Crossings crossings, const Vec3& corner,
                  const Plane& plane) {
  for (const std::uint32_t index : other.faces_near(aabb_of(from, to).grown(kFarthestLaying))) {
    bool clear = true;
    for_each_side(other.faces[index], [&](const Vec3& a, const Vec3& b) {
      const SegmentApproach approach = segment_segment_closest(from, to, a, b);
      const bool let_through =
          crossings == Crossings::Steep || (crossings == Crossings::Meeting && approach.distance <= kTolerance &&
                                            point_segment_distance(corner, a, b) > kTolerance);
      if (let_through && length(cross(to - from, b - a)) > kSteepCrossingSine * length(to - from) * length(b - a) &&
          distance(approach.on_second, a) > kFarthestLaying && distance(approach.on_second, b) > kFarthestLaying) {
        return;
      }
      clear =
          clear && !(approach.distance <= kFarthestLaying && distance(approach.on_first, from) > kTolerance &&
                     distance(approach.on_first, to) > kTolerance &&
                     !(crossings == Crossings::Floating && floats_past_end(from, to, a, b, approach, plane)) &&
                     !(crossings == Crossings::FloatingByCorner && floats_past_end(from, to, a, b, approach, plane) &&
                       nearer_end(from, to, approach) == corner) &&
                     !(crossings == Crossings::Lying && lies_past_end(from, to, a, b, approach, plane)));
    });
    if (!clear) return false;
  }
  return true;
}

bool triangles_pass_clear(std::span<const FacePolygon> pieces, std::size_t count, const SolidOperand& other) {
  for (std::size_t t = 0; t < count; ++t) {
    const std::vector<Vec3>& corners = pieces[t].outer;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!passes_clear(corners[i], corners[(i + 1) % 3], other)) return false;
    }
  }
  return true;
}

bool partings_pass_clear(std::span<const Segment> partings, const SolidOperand& other, const std::optional<Vec3>& hub) {
  return std::ranges::all_of(partings, [&](const Segment& parting) {
    const auto& [from, to] = parting;
    return std::ranges::none_of(other.faces_near(aabb_of(from, to)), [&](std::uint32_t index) {
      const FacePolygon& face = other.faces[index];
      const double at_from = face.plane.signed_distance(from);
      const double at_to = face.plane.signed_distance(to);
      if (!((at_from < 0) != (at_to < 0))) return false;
      const Vec3 through = lerp(from, to, at_from / (at_from - at_to));
      const auto just_beyond = [&](const Vec3& end, double off) {
        if (end == hub && std::ranges::find(face.outer, end) != face.outer.end()) return false;
        const double apart = distance(through, end);
        return (std::abs(off) > kTolerance || apart > kTolerance) && apart <= kFarthestLaying;
      };
      return (just_beyond(from, at_from) || just_beyond(to, at_to)) && face.holds(through);
    });
  });
}

bool has_side_leaving_along(const FacePolygon& face, const SolidOperand& other) {
  bool leaving = false;
  for (const std::uint32_t index : other.faces_near(aabb_of(face.outer).grown(kFarthestLaying))) {
    for_each_side(other.faces[index], [&](const Vec3& a, const Vec3& b) {
      const double at_a = std::abs(face.plane.signed_distance(a));
      const double at_b = std::abs(face.plane.signed_distance(b));
      const double off = std::max(at_a, at_b);
      leaving = leaving || (off > kTolerance && off <= kFarthestLaying && std::min(at_a, at_b) <= kTolerance &&
                            (face.holds(a) || face.holds(b) || face.holds(lerp(a, b, 0.5))));
    });
    if (leaving) return true;
  }
  return false;
}

bool has_side_beside_a_side(const FacePolygon& face, const SolidOperand& other) {
  bool beside = false;
  for_each_side(face,
                [&](const Vec3& from, const Vec3& to) { beside = beside || runs_beside_a_side(from, to, other); });
  return beside;
}

}  // namespace qm
