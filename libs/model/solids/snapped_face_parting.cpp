#include "model/solids/snapped_face_parting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geom/segment.h"
#include "model/core/tolerances.h"
#include "model/solids/corner_parting.h"
#include "model/solids/parting_clearance.h"

namespace qm {
namespace {

/// For each face of a snapped operand, the corners by which the snap bent it, if any.
std::vector<std::optional<MovedCorners>> corners_bent_off(const SolidOperand& operand,
                                                          std::span<const FacePolygon> unsnapped) {
  std::vector<std::optional<MovedCorners>> bent;
  for (std::size_t i = 0; i < operand.faces.size(); ++i) {
    bent.push_back(bending_corners(operand.faces[i], unsnapped[i]));
  }
  return bent;
}

/// A snapped operand, the corners by which the snap bent each of its faces, and the way each such face is to be
/// parted.
struct BentFaces {
  const SolidOperand& operand;
  std::vector<std::optional<MovedCorners>> bent;
  std::vector<std::optional<CornerParting>> partings;
};

/// The faces that the snap bent by their corners, each with its way of parting where it has one. Where faces of the
/// two solids run along each other, a face whose corners the laying moved beyond one corner or the two ends of one
/// side is parted only where none of its sides runs beside a side of the other solid at a hair's angle. There the cuts
/// leave a sliver between the two sides to neither solid; the face kept whole lets the weld join its corner to the
/// other's beside it, but a piece of it, flat through that corner, holds the two apart and the sliver open. Where such
/// a face has no fan around a touch nor strip either, and the snap moved off its plane only one corner or the two ends
/// of one side, sliding the others along it, it is parted at those alone: they alone bend it, as they would a face
/// whose other corners the snap left where they were.
BentFaces bent_faces_of(const SolidOperand& operand, std::span<const FacePolygon> unsnapped, const SolidOperand& other,
                        FacesRunAlong along) {
  BentFaces faces{operand, corners_bent_off(operand, unsnapped), {}};
  for (std::size_t i = 0; i < operand.faces.size(); ++i) {
    const std::optional<MovedCorners>& corners = faces.bent[i];
    const FacePolygon& face = operand.faces[i];
    const bool parted =
        corners && (along == FacesRunAlong::Nowhere || moved_by_a_corner_or_side(*corners, face.outer.size()) ||
                    !has_side_beside_a_side(face, other));
    if (!corners) {
      faces.partings.emplace_back();
    } else if (parted) {
      faces.partings.push_back(parting_at_corners(face, *corners, other, along));
    } else {
      const std::vector<Vec2> flat = PlaneBasis(face.plane).to_2d(face.outer);
      std::optional<CornerParting> parting = fan_around_touch(face, flat, *corners, other);
      if (!parting) parting = strip_along_side(face, flat, *corners, other);
      if (!parting) {
        const std::optional<MovedCorners> off_plane = corners_moved_off_plane(face, *corners);
        if (off_plane && moved_by_a_corner_or_side(*off_plane, face.outer.size())) {
          parting = parting_at_corners(face, *off_plane, other, along);
        }
      }
      faces.partings.push_back(std::move(parting));
    }
  }
  return faces;
}

/// The cosine of the angle within which two faces turn alike where a bend of one by the tolerance moves the line
/// where they cross by more than `kFarthestLaying`.
const double kAlikeBentCosine = std::sqrt(1 - (kTolerance / kFarthestLaying) * (kTolerance / kFarthestLaying));

/// Whether the face holds, within the tolerance of its plane, a corner by which the snap bent `bent`.
bool holds_corner_bent_off(const FacePolygon& face, const FacePolygon& bent, const MovedCorners& corners) {
  const auto holds = [&](std::size_t corner) {
    const Vec3& point = bent.outer[corner];
    return std::abs(face.plane.signed_distance(point)) <= kTolerance && face.holds(point);
  };
  return holds(corners.tip) || std::ranges::any_of(corners.others, holds);
}

/// Whether the face holds a corner by which the snap bent `bent`, or passes it along a side from a corner by which the
/// snap bent the face itself (`own`) that runs alike with a side of `bent` from that corner: the two moved corners lie
/// where a side of each runs along a side of the other, within the tolerance of the face's plane and within
/// `kFarthestLaying` of its side.
bool holds_or_passes_corner_bent_off(const FacePolygon& face, const MovedCorners& own, const FacePolygon& bent,
                                     const MovedCorners& corners) {
  const auto sides_from = [](const FacePolygon& polygon, std::size_t at) {
    const std::size_t count = polygon.outer.size();
    return std::array{Segment{polygon.outer[at], polygon.outer[(at + 1) % count]},
                      Segment{polygon.outer[at], polygon.outer[(at + count - 1) % count]}};
  };
  const auto holds = [&](std::size_t corner) {
    const Vec3& point = bent.outer[corner];
    if (std::abs(face.plane.signed_distance(point)) > kTolerance) return false;
    if (face.holds(point)) return true;
    const auto beside_sides_from = [&](std::size_t at) {
      for (const Segment& side : sides_from(face, at)) {
        if (point_segment_distance(point, side.a, side.b) > kFarthestLaying) continue;
        const Vec3 along = side.b - side.a;
        for (const Segment& other : sides_from(bent, corner)) {
          const Vec3 beside = other.b - other.a;
          if (length(cross(along, beside)) < kAlikeSine * length(along) * length(beside)) return true;
        }
      }
      return false;
    };
    return beside_sides_from(own.tip) || std::ranges::any_of(own.others, beside_sides_from);
  };
  return holds(corners.tip) || std::ranges::any_of(corners.others, holds);
}

/// Whether each corner by which the snap bent `bent` that `face` holds is a corner of `face` as well: the snap moved
/// the two onto one point.
bool holds_only_shared_corners(const FacePolygon& face, const FacePolygon& bent, const MovedCorners& corners) {
  const auto shared_or_apart = [&](std::size_t corner) {
    const Vec3& point = bent.outer[corner];
    const bool held = std::abs(face.plane.signed_distance(point)) <= kTolerance && face.holds(point);
    return !held || std::ranges::find(face.outer, point) != face.outer.end();
  };
  return shared_or_apart(corners.tip) && std::ranges::all_of(corners.others, shared_or_apart);
}

/// Drops the partings of each face of `earlier` and each of `later` that are both to be parted and each hold a corner
/// by which the other was bent: each moved the other's corner onto itself, turn after turn. Two that hold no other
/// face so, each bent by one corner or the two ends of one side, are parted both: there a side of each runs along a
/// side of the other, each moved corner lies where the two run together, and the triangles cut off at them meet there.
/// A corner moved onto a side lies in both faces along it, so the faces on either hand of two such sides hold each
/// other's corners two by two: they are parted both where one of the two was bent by one corner alone. So are two that
/// hold only corners of both, whatever else they hold: the snap moved a corner of each onto one point, and the
/// partings of both run to it. So are two of which one is parted around a point where the other solid touches it: its
/// pieces all meet at that point, on the other solid, whatever bend the other face keeps.
void drop_partings_holding_each_other(BentFaces& earlier, BentFaces& later) {
  std::vector<std::pair<std::size_t, std::uint32_t>> held;
  for (std::size_t i = 0; i < earlier.partings.size(); ++i) {
    if (!earlier.partings[i]) continue;
    const FacePolygon& face = earlier.operand.faces[i];
    for (const std::uint32_t index : later.operand.faces_near(aabb_of(face.outer))) {
      const FacePolygon& near = later.operand.faces[index];
      if (later.partings[index] && holds_corner_bent_off(near, face, *earlier.bent[i]) &&
          holds_corner_bent_off(face, near, *later.bent[index])) {
        held.emplace_back(i, index);
      }
    }
  }
  const auto parted_both = [&](const std::pair<std::size_t, std::uint32_t>& pair) {
    const auto [i, index] = pair;
    // A pair met before may have dropped the parting of either; a face parted around a touch is never dropped here.
    const auto around_touch = [](const std::optional<CornerParting>& parting) {
      return parting && parting->around_touch;
    };
    if (around_touch(earlier.partings[i]) || around_touch(later.partings[index])) return true;
    const FacePolygon& face = earlier.operand.faces[i];
    const FacePolygon& near = later.operand.faces[index];
    if (holds_only_shared_corners(near, face, *earlier.bent[i]) &&
        holds_only_shared_corners(face, near, *later.bent[index])) {
      return true;
    }
    const MovedCorners& own_corners = *earlier.bent[i];
    const MovedCorners& near_corners = *later.bent[index];
    if (!moved_by_a_corner_or_side(own_corners, face.outer.size()) ||
        !moved_by_a_corner_or_side(near_corners, near.outer.size())) {
      return false;
    }
    const auto apart = [&](const auto& other) { return other == pair || (other.first != i && other.second != index); };
    return own_corners.others.empty() || near_corners.others.empty() || std::ranges::all_of(held, apart);
  };
  for (const auto& pair : held) {
    if (parted_both(pair)) continue;
    earlier.partings[pair.first].reset();
    later.partings[pair.second].reset();
  }
}

/// Whether a face is parted around a point where the other solid touches it (`fan_around_touch`) that is a corner by
/// which the snap bent `bent`.
bool touched_at_bent_corner(const std::optional<CornerParting>& parting, const FacePolygon& bent,
                            const MovedCorners& corners) {
  if (!parting || !parting->around_touch) return false;
  const auto at = [&](std::size_t corner) { return bent.outer[corner] == parting->hub; };
  return at(corners.tip) || std::ranges::any_of(corners.others, at);
}

/// Whether every side that parts the one face passes every side that parts the other farther than `kFarthestLaying`.
bool partings_pass_apart(const CornerParting& one, const CornerParting& other) {
  return std::ranges::all_of(one.partings, [&](const Segment& side) {
    return std::ranges::all_of(other.partings, [&](const Segment& across) {
      return segment_segment_closest(side.a, side.b, across.a, across.b).distance > kFarthestLaying;
    });
  });
}

/// Drops the parting of each face of `own` that leans on a bent face of `other` near it: one that stays bent (it has
/// holes or no way of parting) or turns nearly as the face does; there the cuts of each lean on the bend of the other.
/// Two faces parted both, each into pieces flat through its own moved corners, lean on no bend wherever those corners
/// lie. Nor, where no faces of the two run along each other, or where one of the two was bent by one corner alone, is a
/// face that turns nearly as this one but holds a corner by which it was bent while this one holds a corner by which
/// that one was, or passes it beside a side from its own moved corner that runs along a side of the other from that
/// corner (`holds_or_passes_corner_bent_off`): each was bent onto the other, and their partings run through the same
/// corners. Nor is one of two
/// parted both where one is parted around a point where the other solid touches it that is a corner by which the other
/// was bent: the pieces of both meet at that corner. Nor, where faces of the two run along each other, is one of two
/// parted both, each bent by one corner or the two ends of one side, where every side that parts the one passes every
/// side that parts the other farther than `kFarthestLaying`: the pieces of each are flat and meet the other's only
/// along the sides that the snap saw. But a face parted into a strip in the plane it had is kept whole but for the
/// strip only beside a face that stays bent (`drop_strips_not_beside_a_bent_face`), and a face leans on it still; one
/// whose strip turned to meet the other solid's side is kept so only beside a flat triangle. A strip along a side of
/// the other solid leans on nothing: its rest keeps the plane the face had, or that plane turned about its unmoved
/// side, and the strip meets the other solid along that side. True when one was dropped.
bool drop_partings_leaning_on(BentFaces& own, const BentFaces& other, FacesRunAlong along) {
  bool dropped = false;
  for (std::size_t i = 0; i < own.partings.size(); ++i) {
    if (!own.partings[i] || own.partings[i]->strip_of) continue;
    const FacePolygon& face = own.operand.faces[i];
    const auto leans_on = [&](std::uint32_t index) {
      const FacePolygon& near = other.operand.faces[index];
      if (!other.bent[index]) return polygon_bend(near) > kMostFaceBend;
      const bool by_one_corner = own.bent[i]->others.empty() || other.bent[index]->others.empty();
      const bool each_other = (along == FacesRunAlong::Nowhere || by_one_corner) &&
                              holds_or_passes_corner_bent_off(near, *other.bent[index], face, *own.bent[i]) &&
                              holds_or_passes_corner_bent_off(face, *own.bent[i], near, *other.bent[index]);
      if (!other.partings[index]) return true;
      const bool touched_at_corner = touched_at_bent_corner(own.partings[i], near, *other.bent[index]) ||
                                     touched_at_bent_corner(other.partings[index], face, *own.bent[i]);
      // Where faces of the two run along each other, two faces each bent by one corner or the two ends of one side and
      // parted both, every side that parts the one far from every side that parts the other, meet each other's pieces
      // only along sides that the snap saw. A strip in the plane its face had stays only beside a face that stays
      // bent, and leans on that bend.
      const bool apart_by_a_corner_or_side =
          along != FacesRunAlong::Nowhere && moved_by_a_corner_or_side(*own.bent[i], face.outer.size()) &&
          moved_by_a_corner_or_side(*other.bent[index], near.outer.size()) &&
          partings_pass_apart(*own.partings[i], *other.partings[index]) &&
          (!other.partings[index]->strip_of || other.partings[index]->turned_to_meet);
      return !each_other && !touched_at_corner && !apart_by_a_corner_or_side &&
             dot(face.plane.normal, near.plane.normal) > kAlikeBentCosine;
    };
    if (std::ranges::any_of(other.operand.faces_near(aabb_of(face.outer)), leans_on)) {
      own.partings[i].reset();
      dropped = true;
    }
  }
  return dropped;
}

/// Whether the loop has a side from `a` to `b`, either way.
bool has_side(std::span<const Vec3> loop, const Vec3& a, const Vec3& b) {
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Vec3& next = loop[(i + 1) % loop.size()];
    if ((loop[i] == a && next == b) || (loop[i] == b && next == a)) return true;
  }
  return false;
}

/// Whether the snap moved of a face's corners only the two ends of its side from `a` to `b`.
bool moved_only_ends_of(const MovedCorners& moved, std::span<const Vec3> outer, const Vec3& a, const Vec3& b) {
  if (moved.others.size() != 1) return false;
  const Vec3& tip = outer[moved.tip];
  const Vec3& other = outer[moved.others.front()];
  return (tip == a && other == b) || (tip == b && other == a);
}

/// Drops the strip of each face unless the snap moved only the two ends of its bent side, and the face beside it across
/// that side was bent too, by one corner or the two ends of one side, and stays whole: the strip then meets that face
/// along the side where the snap left the two, and the rest of the face keeps its plane, or turns about its unmoved
/// side with the bend. Where the face beside is parted, its pieces leave the bent side where the strip does not; where
/// it is flat, or either face was moved by more corners, the strip tilts off the edge the two had, and the volume
/// beside it goes with the tilt. A strip whose new corners meet the other solid's side only in the plane that its rest
/// turns to (`turned_to_meet`) is kept the other way about: only where faces of the two solids run along each other,
/// and the snap moved of the face beside only the two ends of that side too, and the face beside is parted with a
/// triangle that keeps the side whole. The strip meets that triangle along the side, flat as it is; beside the face
/// kept whole, its bend leans on the plane the face had, which the strip's corners left. True when one was dropped.
bool drop_strips_not_beside_a_bent_face(BentFaces& faces, FacesRunAlong along) {
  bool dropped = false;
  for (std::size_t i = 0; i < faces.partings.size(); ++i) {
    std::optional<CornerParting>& parting = faces.partings[i];
    if (!parting || !parting->strip_of) continue;
    const auto& [a, b] = *parting->strip_of;
    const auto fits_beside = [&](std::uint32_t index) {
      const std::vector<Vec3>& outer = faces.operand.faces[index].outer;
      if (!faces.bent[index] || !moved_by_a_corner_or_side(*faces.bent[index], outer.size()) ||
          std::ranges::find(outer, a) == outer.end() || std::ranges::find(outer, b) == outer.end()) {
        return false;
      }
      const std::optional<CornerParting>& beside = faces.partings[index];
      if (!parting->turned_to_meet) return !beside;
      const auto keeps_side = [&](const FacePolygon& piece) {
        return piece.outer.size() == 3 && has_side(piece.outer, a, b);
      };
      return beside && along != FacesRunAlong::Nowhere && moved_only_ends_of(*faces.bent[index], outer, a, b) &&
             std::ranges::any_of(beside->pieces, keeps_side);
    };
    if (!moved_by_a_corner_or_side(*faces.bent[i], faces.operand.faces[i].outer.size()) ||
        std::ranges::none_of(faces.operand.faces_near(aabb_of(a, b)), fits_beside)) {
      parting.reset();
      dropped = true;
    }
  }
  return dropped;
}

/// The faces with each parted that has a way of parting, and the sides that part them added to `marked` as soft and
/// smooth: the face looked flat and still does, with no line across it. The pieces share their face's laid plane, in
/// `laid`. None when no face is parted.
std::optional<std::vector<FacePolygon>> parted_faces(BentFaces& faces, std::vector<SolidEdge>& marked,
                                                     std::vector<Plane>& laid) {
  if (std::ranges::none_of(faces.partings, [](const auto& parting) { return parting.has_value(); })) {
    return std::nullopt;
  }
  const std::span<const Plane> was_laid = faces.operand.laid_planes;
  std::vector<FacePolygon> parted;
  std::vector<Plane> parted_laid;
  const auto add = [&](FacePolygon face, std::size_t of) {
    parted.push_back(std::move(face));
    if (of < was_laid.size()) parted_laid.push_back(was_laid[of]);
  };
  for (std::size_t i = 0; i < faces.partings.size(); ++i) {
    std::optional<CornerParting>& parting = faces.partings[i];
    if (!parting) {
      add(faces.operand.faces[i], i);
      continue;
    }
    for (const Segment& side : parting->partings)
      marked.push_back({.attrs = {.soft = true, .smooth = true}, .ends = side});
    for (FacePolygon& piece : parting->pieces) add(std::move(piece), i);
  }
  laid = std::move(parted_laid);
  return parted;
}

}  // namespace

bool runs_along_face_of(const FacePolygon& face, const SolidOperand& other) {
  return std::ranges::any_of(
      other.face_tree.find_overlapping(aabb_of(face.outer).grown(kFarthestLaying)), [&](std::uint32_t index) {
        return std::abs(dot(face.plane.normal, other.faces[index].plane.normal)) >= kParallelNormalCosine;
      });
}

ModelResult<> part_bent_faces(SolidOperand& earlier, std::span<const FacePolygon> earlier_unsnapped,
                              SolidOperand& later, std::span<const FacePolygon> later_unsnapped, FacesRunAlong along) {
  BentFaces earlier_faces = bent_faces_of(earlier, earlier_unsnapped, later, along);
  BentFaces later_faces = bent_faces_of(later, later_unsnapped, earlier, along);
  if (along == FacesRunAlong::Unsettled) drop_partings_holding_each_other(earlier_faces, later_faces);
  // A parting dropped on one side can leave a face of the other leaning on a face that now stays bent.
  while (drop_partings_leaning_on(earlier_faces, later_faces, along) ||
         drop_partings_leaning_on(later_faces, earlier_faces, along)) {
  }
  // A strip dropped leaves its face bent, and the other solid's faces beside it may lean on it.
  const bool earlier_dropped = drop_strips_not_beside_a_bent_face(earlier_faces, along);
  if (drop_strips_not_beside_a_bent_face(later_faces, along) || earlier_dropped) {
    while (drop_partings_leaning_on(earlier_faces, later_faces, along) ||
           drop_partings_leaning_on(later_faces, earlier_faces, along)) {
    }
  }
  std::vector<Plane> earlier_laid;
  std::vector<Plane> later_laid;
  auto earlier_parted = parted_faces(earlier_faces, earlier.edges, earlier_laid);
  auto later_parted = parted_faces(later_faces, later.edges, later_laid);
  if (earlier_parted) {
    earlier = QM_TRY(build_solid_operand(*std::move(earlier_parted), std::move(earlier.edges)));
    earlier.laid_planes = std::move(earlier_laid);
  }
  if (later_parted) {
    later = QM_TRY(build_solid_operand(*std::move(later_parted), std::move(later.edges)));
    later.laid_planes = std::move(later_laid);
  }
  return {};
}

}  // namespace qm
