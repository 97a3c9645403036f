#include "model/solids/corner_parting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/parting_clearance.h"

namespace qm {

std::optional<MovedCorners> bending_corners(const FacePolygon& face, const FacePolygon& unsnapped) {
  if (!face.inner.empty() || face.outer.size() <= 3 || polygon_bend(face) <= kMostFaceBend ||
      polygon_bend(unsnapped) > kMostFaceBend) {
    return std::nullopt;
  }
  const std::size_t n = face.outer.size();
  const auto moved_by = [&](std::size_t i) { return distance(face.outer[i], unsnapped.outer[i]); };
  std::vector<std::size_t> moved;
  for (std::size_t i = 0; i < n; ++i) {
    if (moved_by(i) > kMostFaceBend) moved.push_back(i);
  }
  if (moved.empty()) return std::nullopt;
  std::ranges::stable_sort(moved, std::ranges::greater{}, moved_by);
  return MovedCorners{moved.front(), {moved.begin() + 1, moved.end()}, unsnapped.plane};
}

namespace {

/// Whether the triangle of three corners of a face lies within it: it turns left, each corner farther than the
/// tolerance from the side across it (nearer, the weld lays it onto that side and the triangle has no face), and no
/// other corner lies in it, on it or within the tolerance of its sides, nor does a side of the face cross it. A corner
/// that near a parting side is laid onto it by the weld, and the piece beyond, pinched there, falls apart in two.
bool lies_within(std::span<const Vec2> loop, std::size_t a, std::size_t b, std::size_t c) {
  const Vec2 p = loop[a];
  const Vec2 q = loop[b];
  const Vec2 r = loop[c];
  const double longest = std::max({length(r - p), length(q - p), length(r - q)});
  if (!(orientation(p, q, r) > kTolerance * longest)) return false;
  const std::size_t n = loop.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i == a || i == b || i == c) continue;
    const Vec2 point = loop[i];
    if (orientation(p, q, point) >= 0 && orientation(q, r, point) >= 0 && orientation(r, p, point) >= 0) return false;
    if (point_segment_distance_2d(point, p, q) <= kTolerance || point_segment_distance_2d(point, q, r) <= kTolerance ||
        point_segment_distance_2d(point, r, p) <= kTolerance) {
      return false;
    }
  }
  const auto crosses = [](Vec2 u, Vec2 v, Vec2 w, Vec2 x) {
    return orientation(u, v, w) * orientation(u, v, x) < 0 && orientation(w, x, u) * orientation(w, x, v) < 0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 from = loop[i];
    const Vec2 to = loop[(i + 1) % n];
    if (crosses(p, q, from, to) || crosses(q, r, from, to) || crosses(r, p, from, to)) return false;
  }
  return true;
}

/// A face part of the corners `from` to `to` along the loop, both included.
FacePolygon part_of(const FacePolygon& face, std::size_t from, std::size_t to) {
  FacePolygon part{.attrs = face.attrs, .plane = face.plane};
  for (std::size_t i = from;; i = (i + 1) % face.outer.size()) {
    part.outer.push_back(face.outer[i]);
    if (i == to) break;
  }
  return part;
}

/// The corner at `tip` cut off as an ear of the face (the loop turns left there, the corner stands clear of the side
/// that closes the rest, no other point lies in it): the triangle and the flat rest.
std::optional<CornerParting> ear_at(const FacePolygon& face, std::span<const Vec2> flat, std::size_t tip) {
  const std::size_t n = face.outer.size();
  const std::size_t before = (tip + n - 1) % n;
  const std::size_t after = (tip + 1) % n;
  if (!lies_within(flat, before, tip, after)) return std::nullopt;
  FacePolygon rest = face;
  rest.outer.erase(rest.outer.begin() + static_cast<std::ptrdiff_t>(tip));
  return CornerParting{{part_of(face, before, after), std::move(rest)}, {{face.outer[after], face.outer[before]}}};
}

/// The face parted along the diagonal from the corner at `tip` to the corner `v` into two parts that each have an ear
/// there: two triangles, and the flat rest of each where a side of the face does not run there.
std::optional<CornerParting> diagonal_at(const FacePolygon& face, std::span<const Vec2> flat, std::size_t tip,
                                         std::size_t v) {
  const std::size_t n = face.outer.size();
  const std::size_t before = (tip + n - 1) % n;
  const std::size_t after = (tip + 1) % n;
  if (!lies_within(flat, before, tip, v) || !lies_within(flat, v, tip, after)) return std::nullopt;
  FacePolygon first = part_of(face, before, tip);
  first.outer.push_back(face.outer[v]);
  FacePolygon second = part_of(face, v, v);
  second.outer.push_back(face.outer[tip]);
  second.outer.push_back(face.outer[after]);
  CornerParting parting{{std::move(first), std::move(second)}, {{face.outer[tip], face.outer[v]}}};
  for (const auto& [from, to] : {std::pair{v, before}, std::pair{after, v}}) {
    if ((from + 1) % n == to) continue;
    parting.pieces.push_back(part_of(face, from, to));
    parting.partings.push_back({face.outer[from], face.outer[to]});
  }
  return parting;
}

/// The face parted into a fan of triangles that hold the corner at `tip`, each two neighbours sharing a side from it,
/// and the corners between two neighbours that are not next to each other cut off with them as a piece of their own:
/// of such fans, one of the fewest pieces whose parting sides all pass clear of the other solid's sides and corners,
/// and of its faces near their ends. A side of the other solid that floats over the face beside the corner, no nearer
/// to a parting side from it than to the corner itself, is let through (`floats_past_end`): the face's own sides from
/// the corner pass it about as near, and floating over the face it comes through none of the pieces. Where a side of
/// the other solid runs from the corner across the face, no single diagonal may pass it, while two, one on either hand
/// of it, do. Not where a side of the other solid runs along the face and leaves the tolerance of its plane over it:
/// the face kept whole and bent takes that side in, where pieces flat through the corner would leave it off them.
std::optional<CornerParting> fan_at(const FacePolygon& face, std::span<const Vec2> flat, std::size_t tip,
                                    const SolidOperand& other) {
  if (has_side_leaving_along(face, other)) return std::nullopt;
  const std::size_t n = face.outer.size();
  // The corners by their place after `tip` along the loop: 1 is the corner after it, n - 1 the one before.
  const auto corner = [&](std::size_t place) { return (tip + place) % n; };
  const auto clear = [&](const Vec3& from, const Vec3& to) {
    const Segment side{from, to};
    return passes_clear(from, to, other, Crossings::FloatingByCorner, face.outer[tip], face.plane) &&
           partings_pass_clear({&side, 1}, other);
  };
  // For each place, the fewest pieces that reach it from the corner after `tip`, and the place the last comes from.
  constexpr std::size_t kUnreached = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> pieces(n, kUnreached);
  std::vector<std::size_t> from(n, kUnreached);
  pieces[1] = 0;
  for (std::size_t j = 2; j < n; ++j) {
    if (j != n - 1 && !clear(face.outer[tip], face.outer[corner(j)])) continue;
    for (std::size_t i = 1; i < j; ++i) {
      if (pieces[i] == kUnreached || !lies_within(flat, corner(j), tip, corner(i))) continue;
      const std::size_t count = pieces[i] + (j == i + 1 ? 1 : 2);
      if (count >= pieces[j] || (j != i + 1 && !clear(face.outer[corner(i)], face.outer[corner(j)]))) continue;
      pieces[j] = count;
      from[j] = i;
    }
  }
  if (pieces[n - 1] == kUnreached) return std::nullopt;
  CornerParting parting;
  for (std::size_t j = n - 1; j != 1; j = from[j]) {
    const std::size_t i = from[j];
    parting.pieces.push_back({.attrs = face.attrs,
                              .outer = {face.outer[corner(j)], face.outer[tip], face.outer[corner(i)]},
                              .plane = face.plane});
    if (j != n - 1) parting.partings.push_back({face.outer[tip], face.outer[corner(j)]});
    if (j == i + 1) continue;
    parting.pieces.push_back(part_of(face, corner(i), corner(j)));
    parting.partings.push_back({face.outer[corner(i)], face.outer[corner(j)]});
  }
  return parting;
}

/// Whether the snap moved the corner at `corner`.
bool moved(const MovedCorners& corners, std::size_t corner) {
  return corner == corners.tip || std::ranges::find(corners.others, corner) != corners.others.end();
}

/// Whether the segment from `from` to the corner at `to` runs within the face: it crosses no side of the face and
/// passes no other corner within the tolerance.
bool sees_corner(std::span<const Vec2> loop, Vec2 from, std::size_t to) {
  const std::size_t n = loop.size();
  const Vec2 corner = loop[to];
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n;
    if (i != to && point_segment_distance_2d(loop[i], from, corner) <= kTolerance) return false;
    if (i == to || next == to) continue;
    const double at_i = orientation(from, corner, loop[i]);
    const double at_next = orientation(from, corner, loop[next]);
    if ((at_i < 0) != (at_next < 0) &&
        (orientation(loop[i], loop[next], from) < 0) != (orientation(loop[i], loop[next], corner) < 0)) {
      return false;
    }
  }
  return true;
}

/// Whether no corner of the face but `a` and `b` lies in or on the triangle of those two and `point`, nor does a side
/// of the face cross the side from `a` to `b`.
bool triangle_clear(std::span<const Vec2> loop, std::size_t a, std::size_t b, Vec2 point) {
  const std::size_t n = loop.size();
  const Vec2 p = loop[a];
  const Vec2 q = loop[b];
  for (std::size_t i = 0; i < n; ++i) {
    if (i == a || i == b) continue;
    const Vec2 corner = loop[i];
    if (orientation(p, q, corner) >= 0 && orientation(q, point, corner) >= 0 && orientation(point, p, corner) >= 0) {
      return false;
    }
    const Vec2 next = loop[(i + 1) % n];
    if (orientation(p, q, corner) * orientation(p, q, next) < 0 &&
        orientation(corner, next, p) * orientation(corner, next, q) < 0) {
      return false;
    }
  }
  return true;
}

/// Which sides of a face a point of a fan within the tolerance of them is taken onto (`fan_around`).
enum class OntoSides {
  None,     ///< No side: the point is to lie inside the face, off its sides.
  Unmoved,  ///< A side whose two ends the snap did not move.
  Bent,     ///< Only a side that ends at a corner the snap moved, where the point on it lies in the plane the face had;
            ///< a point on no side gives no fan.
};

/// The face parted into a fan of triangles around `point`, joined to every corner it sees, farther than `margin`
/// inside each side that it sees whole; where it sees two corners in turn that are not next to each other, the corners
/// between are parted off with them as a piece of their own, which keeps the plane that the face had where the snap
/// moved none of its corners. Each triangle has each corner farther than the tolerance from the side across it: nearer,
/// the weld lays the corner onto that side and the triangle has no face, as where the point lies on the line of a side
/// from a corner that turns inward. A point within the tolerance of one side that `onto` names is taken onto that side
/// instead, and the fan leaves that side out: the point so lies in the plane that the face had, as do the triangles
/// that hold no corner the snap moved. A side that ends at a moved corner left that plane, and a point along it leaves
/// it by as much as the side there: off it, the point would tilt every triangle of the fan. Unless `onto` names only
/// such sides, one within the tolerance of a corner, and so of two sides, is taken onto the corner, and the fan leaves
/// out both sides from it. None where a parting side does not pass clear of the other solid's sides and corners, or of
/// its faces near their ends.
std::optional<CornerParting> fan_around(const FacePolygon& face, std::span<const Vec2> flat, const Vec3& point,
                                        double margin, OntoSides onto, const MovedCorners& corners,
                                        const SolidOperand& other) {
  const std::size_t n = face.outer.size();
  const PlaneBasis basis(face.plane);
  Vec2 centre = basis.to_2d(point);
  Vec3 hub = point;
  std::optional<std::size_t> on_side;
  std::optional<std::size_t> at_corner;
  if (onto != OntoSides::None) {
    for (std::size_t i = 0; i < n; ++i) {
      if (point_segment_distance_2d(centre, flat[i], flat[(i + 1) % n]) > kTolerance) continue;
      if (!on_side) {
        on_side = i;
      } else if (at_corner || (i != (*on_side + 1) % n && *on_side != (i + 1) % n)) {
        return std::nullopt;
      } else {
        at_corner = *on_side == (i + 1) % n ? *on_side : i;
      }
    }
  }
  if (onto == OntoSides::Bent && (at_corner || !on_side)) return std::nullopt;
  // The corners in turn from the first that the fan reaches to the last.
  std::size_t first = 0;
  std::size_t count = n;
  if (at_corner) {
    if (distance(centre, flat[*at_corner]) > kTolerance) return std::nullopt;
    hub = face.outer[*at_corner];
    centre = flat[*at_corner];
    first = (*at_corner + 1) % n;
    count = n - 1;
    on_side.reset();
  } else if (on_side) {
    const std::size_t from = *on_side;
    const std::size_t to = (from + 1) % n;
    const bool bent_side = moved(corners, from) || moved(corners, to);
    if (bent_side != (onto == OntoSides::Bent)) return std::nullopt;
    const Vec2 along = flat[to] - flat[from];
    hub = lerp(face.outer[from], face.outer[to], dot(centre - flat[from], along) / dot(along, along));
    if (distance(hub, face.outer[from]) <= kTolerance || distance(hub, face.outer[to]) <= kTolerance ||
        (bent_side && !(std::abs(corners.plane.signed_distance(hub)) <= kMostFaceBend))) {
      return std::nullopt;
    }
    centre = basis.to_2d(hub);
    first = to;
  }
  // The sides that the fan reaches, each with a triangle to the hub, in turn along the loop from the first corner.
  const bool closed = !at_corner && !on_side;
  std::vector<std::pair<std::size_t, std::size_t>> reached;
  const auto sees_side = [&](std::size_t from, std::size_t to) {
    return orientation(flat[from], flat[to], centre) > margin * length(flat[to] - flat[from]);
  };
  bool sees_all = true;
  for (std::size_t place = 0; place + 1 < count || (closed && place < count); ++place) {
    const std::size_t i = (first + place) % n;
    reached.emplace_back(i, (i + 1) % n);
    sees_all = sees_all && sees_side(i, (i + 1) % n);
  }
  if (!sees_all) {
    std::vector<std::size_t> seen;
    for (std::size_t place = 0; place < count; ++place) {
      const std::size_t i = (first + place) % n;
      const bool end = !closed && (place == 0 || place + 1 == count);
      if (end || sees_corner(flat, centre, i)) seen.push_back(i);
    }
    if (seen.size() < 2) return std::nullopt;
    reached.clear();
    for (std::size_t k = 0; k + 1 < seen.size() || (closed && k < seen.size()); ++k) {
      reached.emplace_back(seen[k], seen[(k + 1) % seen.size()]);
    }
  }
  std::ranges::rotate(reached, std::ranges::min_element(reached));
  CornerParting fan{.hub = hub};
  for (const auto& [from, to] : reached) {
    if (!sees_side(from, to)) return std::nullopt;
    const double longest =
        std::max({length(flat[to] - flat[from]), length(centre - flat[from]), length(centre - flat[to])});
    if (!(orientation(flat[from], flat[to], centre) > kTolerance * longest)) return std::nullopt;
    fan.pieces.push_back({.attrs = face.attrs, .outer = {face.outer[from], face.outer[to], hub}, .plane = face.plane});
    if (closed || from != first) fan.partings.push_back({face.outer[from], hub});
    if (to == (from + 1) % n) continue;
    if (!triangle_clear(flat, from, to, centre)) return std::nullopt;
    FacePolygon rest = part_of(face, from, to);
    for (std::size_t i = from; rest.outer.size() > 3; i = (i + 1) % n) {
      if (moved(corners, i)) return std::nullopt;
      if (i == to) break;
    }
    fan.pieces.push_back(std::move(rest));
    fan.partings.push_back({face.outer[to], face.outer[from]});
  }
  const bool clear = std::ranges::all_of(fan.partings, [&](const Segment& side) {
    return passes_clear(side.a, side.b, other, Crossings::Floating, {}, face.plane);
  });
  if (!clear || !partings_pass_clear(fan.partings, other, hub)) return std::nullopt;
  for (FacePolygon& piece : fan.pieces) refit_plane(piece);
  return fan;
}

/// The face parted into a fan of triangles around a point where a side of `other` passes through its plane steeply,
/// well inside it and away from that side's ends, every corner of the face joined to the point (`fan_around`): of
/// such points, the first whose parting sides pass clear of the other solid; they all end on the side through the
/// point. Where every way of parting from the moved corners passes near a side that comes through the face so, the
/// cuts of the pieces on either hand of a parting side find that side apart; parted at the point where it comes
/// through, the pieces of both solids meet there at one corner.
std::optional<CornerParting> fan_around_crossing(const FacePolygon& face, std::span<const Vec2> flat,
                                                 const MovedCorners& corners, const SolidOperand& other) {
  std::optional<CornerParting> parting;
  for (const std::uint32_t index : other.faces_near(aabb_of(face.outer))) {
    for_each_side(other.faces[index], [&](const Vec3& a, const Vec3& b) {
      if (parting) return;
      const double at_a = face.plane.signed_distance(a);
      const double at_b = face.plane.signed_distance(b);
      if (!((at_a < -kTolerance && at_b > kTolerance) || (at_a > kTolerance && at_b < -kTolerance))) return;
      if (!(std::abs(at_a - at_b) > kSteepCrossingSine * distance(a, b))) return;
      const Vec3 point = lerp(a, b, at_a / (at_a - at_b));
      if (distance(point, a) <= kFarthestLaying || distance(point, b) <= kFarthestLaying) return;
      parting = fan_around(face, flat, point, kFarthestLaying, OntoSides::None, corners, other);
    });
    if (parting) break;
  }
  return parting;
}

}  // namespace

std::optional<CornerParting> fan_around_touch(const FacePolygon& face, std::span<const Vec2> flat,
                                              const MovedCorners& corners, const SolidOperand& other) {
  std::optional<CornerParting> parting;
  for (const OntoSides onto : {OntoSides::Unmoved, OntoSides::Bent}) {
    const auto offer = [&](const Vec3& point) {
      if (face.holds(point)) parting = fan_around(face, flat, point, kTolerance, onto, corners, other);
    };
    for (const std::uint32_t index : other.faces_near(aabb_of(face.outer))) {
      for_each_side(other.faces[index], [&](const Vec3& a, const Vec3& b) {
        if (parting) return;
        const double at_a = face.plane.signed_distance(a);
        const double at_b = face.plane.signed_distance(b);
        if (std::abs(at_a) <= kTolerance) offer(a);
        if (parting || !((at_a < -kTolerance && at_b > kTolerance) || (at_a > kTolerance && at_b < -kTolerance))) {
          return;
        }
        if (std::abs(at_a - at_b) > kAlikeSine * distance(a, b)) offer(lerp(a, b, at_a / (at_a - at_b)));
      });
      if (parting) break;
    }
    if (parting) {
      parting->around_touch = true;
      break;
    }
  }
  return parting;
}

bool moved_by_a_corner_or_side(const MovedCorners& corners, std::size_t n) {
  if (corners.others.empty()) return true;
  if (corners.others.size() != 1) return false;
  const std::size_t other = corners.others.front();
  return other == (corners.tip + 1) % n || corners.tip == (other + 1) % n;
}

namespace {

/// The volume of the cone from `apex` over the quadrilateral `a` `b` `c` `d`, parted into triangles from `a`.
double quad_fan_volume(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& apex) {
  const Vec3 to_a = a - apex;
  return (dot(to_a, cross(b - apex, c - apex)) + dot(to_a, cross(c - apex, d - apex))) / 6;
}

/// Where the line through `from` along `along` crosses the line through `a` along `to_b`: the fraction along each.
std::optional<std::pair<double, double>> line_crossing(Vec2 from, Vec2 along, Vec2 a, Vec2 to_b) {
  const double across = cross(to_b, along);
  if (!(std::abs(across) > 1e-12 * length(along) * length(to_b))) return std::nullopt;
  const Vec2 w = from - a;
  return std::pair{cross(w, to_b) / across, cross(w, along) / across};
}

}  // namespace

std::optional<CornerParting> strip_along_side(const FacePolygon& face, std::span<const Vec2> flat,
                                              const MovedCorners& corners, const SolidOperand& other) {
  const std::size_t n = face.outer.size();
  const auto off = [&](std::size_t corner) {
    return std::abs(corners.plane.signed_distance(face.outer[corner])) > kMostFaceBend;
  };
  std::optional<std::size_t> bent;
  for (std::size_t i = 0; i < n && !bent; ++i) {
    const std::size_t j = (i + 1) % n;
    bool holds_all = off(i) || off(j);
    for (std::size_t c = 0; c < n && holds_all; ++c) holds_all = c == i || c == j || !off(c);
    if (holds_all) bent = i;
  }
  if (!bent) return std::nullopt;
  const std::size_t i = *bent;
  const std::size_t j = (i + 1) % n;
  const std::size_t before = (i + n - 1) % n;
  const std::size_t after = (j + 1) % n;
  const PlaneBasis basis(face.plane);
  const Vec2 along = flat[j] - flat[i];
  // Where the other's side crosses the face's side from `from` to `to`, farther than the tolerance from its ends: the
  // fraction along the face's side and the point on the other's side.
  struct Meeting {
    double along;
    Vec3 on_other;
  };
  const auto meets = [&](const Vec3& a, const Vec3& b, std::size_t from, std::size_t to) -> std::optional<Meeting> {
    const Vec2 a2 = basis.to_2d(a);
    const Vec2 to_b = basis.to_2d(b) - a2;
    const Vec2 side = flat[to] - flat[from];
    const auto at = line_crossing(flat[from], side, a2, to_b);
    if (!at) return std::nullopt;
    const auto [on_face, on_other] = *at;
    const double reach = kTolerance / length(to_b);
    if (on_other < -reach || on_other > 1 + reach || on_face * length(side) <= kTolerance ||
        (1 - on_face) * length(side) <= kTolerance) {
      return std::nullopt;
    }
    return Meeting{on_face, lerp(a, b, on_other)};
  };
  // The plane that the rest keeps: for a face of four corners, the plane the face had turned about the side across the
  // bent one until the strip and the rest bound the volume that the face did, the mean of its loop's two ways of
  // parting into triangles, turned no farther than through the bent side's middle nor the other way; a face of more
  // corners holds more than two unmoved corners in the plane it had and keeps that plane. The volume is near enough
  // linear in the turn for one step between the plane the face had and the one through the middle.
  const auto rest_plane = [&](const Vec3& p, const Vec3& q) {
    if (n != 4) return corners.plane;
    const Vec3& a = face.outer[after];
    const Vec3& b = face.outer[before];
    const Vec3& ci = face.outer[i];
    const Vec3& cj = face.outer[j];
    const Vec3 middle = lerp(ci, cj, 0.5);
    const Vec3 laid_middle = corners.plane.project(middle);
    const auto turned = [&](double by) {
      const Vec3 normal = cross(b - a, lerp(laid_middle, middle, by) - a);
      return plane_from_point_normal(a, dot(normal, corners.plane.normal) < 0 ? -normal : normal);
    };
    const auto volume = [&](const Plane& plane) {
      const Vec3 laid_p = plane.project(p);
      const Vec3 laid_q = plane.project(q);
      return quad_fan_volume(laid_p, ci, cj, laid_q, a) + quad_fan_volume(laid_q, a, b, laid_p, a);
    };
    const double kept = (quad_fan_volume(ci, cj, a, b, a) + quad_fan_volume(cj, a, b, ci, a)) / 2;
    const std::optional<Plane> flat_plane = turned(0);
    const std::optional<Plane> through_middle = turned(1);
    if (!flat_plane || !through_middle) return corners.plane;
    const double off_flat = volume(*flat_plane) - kept;
    const double off_through = volume(*through_middle) - kept;
    if (!(std::abs(off_flat - off_through) > 0)) return corners.plane;
    return turned(std::clamp(off_flat / (off_flat - off_through), 0.0, 1.0)).value_or(corners.plane);
  };
  // A strip whose new corners meet the other's side in the plane the face had is taken before one turned to meet it.
  std::optional<CornerParting> parting;
  std::optional<CornerParting> turned;
  for (const std::uint32_t index : other.faces_near(aabb_of(face.outer).grown(kFarthestLaying))) {
    for_each_side(other.faces[index], [&](const Vec3& a, const Vec3& b) {
      if (parting) return;
      const Vec2 a2 = basis.to_2d(a);
      const Vec2 to_b = basis.to_2d(b) - a2;
      if (!(std::abs(cross(to_b, along)) <= kAlikeSine * length(to_b) * length(along))) return;
      const double apart = std::abs(orientation(flat[i], flat[j], a2)) / length(along);
      if (apart <= kTolerance || apart > kFarthestLaying) return;
      const std::optional<Meeting> p_at = meets(a, b, before, i);
      const std::optional<Meeting> q_at = meets(a, b, j, after);
      if (!p_at || !q_at) return;
      const Vec3 p_on = lerp(face.outer[before], face.outer[i], p_at->along);
      const Vec3 q_on = lerp(face.outer[j], face.outer[after], q_at->along);
      const auto meets_other = [&](const Plane& plane) {
        return distance(plane.project(p_on), p_at->on_other) <= kTolerance &&
               distance(plane.project(q_on), q_at->on_other) <= kTolerance;
      };
      const bool turned_to_meet = !meets_other(corners.plane);
      if (turned_to_meet && (turned || !moved_by_a_corner_or_side(corners, n))) return;
      Plane plane = rest_plane(p_on, q_on);
      if (!meets_other(plane)) plane = corners.plane;
      if (!meets_other(plane)) return;
      const Vec3 p = plane.project(p_on);
      const Vec3 q = plane.project(q_on);
      FacePolygon strip{.attrs = face.attrs, .outer = {p, face.outer[i], face.outer[j], q}, .plane = face.plane};
      FacePolygon rest{.attrs = face.attrs, .outer = {q}, .plane = face.plane};
      for (std::size_t c = after;; c = (c + 1) % n) {
        rest.outer.push_back(face.outer[c]);
        if (c == before) break;
      }
      rest.outer.push_back(p);
      std::optional<CornerParting>& found = turned_to_meet ? turned : parting;
      found = CornerParting{{std::move(strip), std::move(rest)}, {{q, p}}};
      found->strip_of = Segment{face.outer[i], face.outer[j]};
      found->turned_to_meet = turned_to_meet;
    });
    if (parting) break;
  }
  if (!parting) parting = std::move(turned);
  if (!parting) return std::nullopt;
  for (FacePolygon& piece : parting->pieces) refit_plane(piece);
  return parting;
}

namespace {

/// The face parted so that only triangles hold the corner at `tip`: the ear there where the loop turns left, else
/// along the first diagonal from the corner that gives two triangles. Of those, the first whose parting sides pass
/// clear of the other solid's sides and corners, and of its faces near their ends, is taken: the face's own sides were
/// there when the solids were snapped. A side of the other solid that lies in the face near an end of a parting side,
/// passing it within the tolerance and that end about as near, is let through (`lies_past_end`). Where none is, the
/// first whose triangles' sides all pass clear of the other solid's sides and corners; a side of the other solid that
/// passes near the ear's side can pass a diagonal far off. Where none is either, the first whose parting sides pass
/// clear of all but the sides of the other solid that cross them steeply away from their ends, and of its faces near
/// their ends: such a side, lying on the face, meets a parting side at one point, which the cuts of the pieces on
/// either side find alike; one that runs along it would leave a sliver beside it, and one that ends there a corner of
/// the other solid beside the parting side. Where faces of the two solids run along each other, the laying moves their
/// points by up to `kFarthestLaying`, and a side that passes a parting side farther than the tolerance need not lie on
/// the face at all: there only a side that meets the parting side within the tolerance is let through. Nor is a side
/// that the snap laid the corner on: it runs from the corner across the triangle, and the pieces would meet the other
/// solid's faces along it edge to edge. Where none is at all, a fan of triangles from the corner (`fan_at`).
std::optional<CornerParting> parting_at_corner(const FacePolygon& face, std::size_t tip, const SolidOperand& other,
                                               FacesRunAlong along) {
  const std::size_t n = face.outer.size();
  const std::size_t before = (tip + n - 1) % n;
  const std::size_t after = (tip + 1) % n;
  const std::vector<Vec2> flat = PlaneBasis(face.plane).to_2d(face.outer);
  std::optional<CornerParting> fallback;
  std::optional<CornerParting> crossing;
  std::optional<CornerParting> parting;
  const Crossings steep = along == FacesRunAlong::Nowhere ? Crossings::Steep : Crossings::Meeting;
  const auto sides_pass_clear = [&](const CornerParting& candidate, Crossings crossings) {
    return std::ranges::all_of(candidate.partings, [&](const Segment& side) {
      return passes_clear(side.a, side.b, other, crossings, face.outer[tip], face.plane);
    });
  };
  const auto offer = [&](std::optional<CornerParting> candidate, std::size_t triangles) {
    if (!candidate) return;
    if (sides_pass_clear(*candidate, Crossings::Lying) && partings_pass_clear(candidate->partings, other)) {
      parting = std::move(candidate);
    } else if (!fallback && triangles_pass_clear(candidate->pieces, triangles, other)) {
      fallback = std::move(candidate);
    } else if (!crossing && partings_pass_clear(candidate->partings, other) && sides_pass_clear(*candidate, steep)) {
      crossing = std::move(candidate);
    }
  };
  if (orientation(flat[before], flat[tip], flat[after]) > 0) offer(ear_at(face, flat, tip), 1);
  for (std::size_t v = (after + 1) % n; v != before && !parting; v = (v + 1) % n) {
    offer(diagonal_at(face, flat, tip, v), 2);
  }
  if (!parting) parting = std::move(fallback);
  if (!parting) parting = std::move(crossing);
  if (!parting) parting = fan_at(face, flat, tip, other);
  if (!parting) return std::nullopt;
  for (FacePolygon& piece : parting->pieces) refit_plane(piece);
  return parting;
}

/// The face parted so that only triangles hold the corners that moved: the corner at `tip` cut off as
/// `parting_at_corner` does, then each of the others in turn from the piece that still holds it, where that is no
/// triangle.
std::optional<CornerParting> parting_at_corners_in_turn(const FacePolygon& face, const MovedCorners& corners,
                                                        const SolidOperand& other, FacesRunAlong along) {
  std::optional<CornerParting> parting = parting_at_corner(face, corners.tip, other, along);
  if (!parting) return std::nullopt;
  for (const std::size_t next : corners.others) {
    const Vec3& corner = face.outer[next];
    std::vector<FacePolygon> pieces;
    for (FacePolygon& piece : parting->pieces) {
      const auto at = std::ranges::find(piece.outer, corner);
      if (piece.outer.size() <= 3 || at == piece.outer.end()) {
        pieces.push_back(std::move(piece));
        continue;
      }
      std::optional<CornerParting> rest =
          parting_at_corner(piece, static_cast<std::size_t>(at - piece.outer.begin()), other, along);
      if (!rest) return std::nullopt;
      std::ranges::move(rest->pieces, std::back_inserter(pieces));
      parting->partings.insert(parting->partings.end(), rest->partings.begin(), rest->partings.end());
    }
    parting->pieces = std::move(pieces);
  }
  return parting;
}

}  // namespace

std::optional<CornerParting> parting_at_corners(const FacePolygon& face, const MovedCorners& corners,
                                                const SolidOperand& other, FacesRunAlong along) {
  std::optional<CornerParting> parting = parting_at_corners_in_turn(face, corners, other, along);
  if (parting) return parting;
  const std::vector<Vec2> flat = PlaneBasis(face.plane).to_2d(face.outer);
  parting = fan_around_crossing(face, flat, corners, other);
  if (!parting) parting = fan_around_touch(face, flat, corners, other);
  if (!parting) parting = strip_along_side(face, flat, corners, other);
  return parting;
}

std::optional<MovedCorners> corners_moved_off_plane(const FacePolygon& face, const MovedCorners& corners) {
  const auto off = [&](std::size_t corner) {
    return std::abs(corners.plane.signed_distance(face.outer[corner])) > kMostFaceBend;
  };
  if (std::ranges::any_of(face.outer, [&](const Vec3& point) {
        return !(std::abs(corners.plane.signed_distance(point)) <= kTolerance);
      })) {
    return std::nullopt;
  }
  std::vector<std::size_t> moved{corners.tip};
  moved.insert(moved.end(), corners.others.begin(), corners.others.end());
  std::erase_if(moved, [&](std::size_t corner) { return !off(corner); });
  if (moved.empty()) return std::nullopt;
  return MovedCorners{moved.front(), {moved.begin() + 1, moved.end()}, corners.plane};
}

}  // namespace qm
