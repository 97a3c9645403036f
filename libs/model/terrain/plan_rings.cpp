/*
 * Moves, thins, compares and clips outlines of the ground in plan, and finds heights on planes and
 * tests points and transforms for work in plan. Both offsets shift each side along its normal,
 * mitre the corners, let union_loops sort out where the result crosses itself, and then pick among
 * the loops by signed area, counter-clockwise being positive. The clipper gives places along a
 * segment as fractions from 0 to 1, which cut_faces_in_plan splits further at crossings. The
 * functions share no state; rings are closed without repeating their first point.
 */
#include "model/terrain/plan_rings.h"

#include <algorithm>
#include <cmath>

#include "geom/loop_union.h"
#include "geom/polygon.h"
#include "geom/segment.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

// In multiples of the offset distance. A mitre reaches 4 where the sides turn by about 151
// degrees, a corner of about 29 degrees; sharper corners are cut back to it instead of shooting
// far out.
constexpr double kMaxMitre = 4;

/// The least size of the vertical part of the unit normal of a face that does not stand upright.
constexpr double kMinTerrainSlope = 1e-6;

/// The point moved by `distance` along the corner vector of the normals of its two sides.
Vec2 mitred(Vec2 c, Vec2 n1, Vec2 n2, double distance) {
  // With unit normals, (n1 + n2) / k has length 1 / cos of half the turn, which keeps both sides
  // at the full distance: a right-angled turn gives k = 1 and a length of 1.414. Where the ring
  // doubles back, k nears 0 and the first normal stands in. If one normal is zero, the point moves
  // along the other.
  const double k = dot(n1, n2) + 1;
  const Vec2 m = k > 1e-9 ? (n1 + n2) / k : n1;
  const double h = std::max(length(m), 1e-12);
  return c + m * (distance * std::min(h, kMaxMitre) / h);
}

Vec2 unit_or_zero(Vec2 v) { return vec2_normalize_checked(v).value_or(Vec2{}); }

/// The ring with each point moved to the left of the direction of travel by `distance` (outward for a clockwise ring
/// when the distance is negative, and so on).
PlanRing shifted_left(std::span<const Vec2> ring, double distance) {
  PlanRing shifted;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 p = ring[(i + n - 1) % n];
    const Vec2 c = ring[i];
    const Vec2 q = ring[(i + 1) % n];
    // One point comes out for each that goes in, in the same order; runs_against_its_sides pairs
    // sides by index on that ground.
    shifted.push_back(mitred(c, left_normal(unit_or_zero(c - p)), left_normal(unit_or_zero(q - c)), distance));
  }
  return shifted;
}

/// Whether a side from p to q lies along the side from a to b of another ring, within the tolerance.
bool lies_along(Vec2 p, Vec2 q, Vec2 a, Vec2 b) {
  // The length test leaves out sides so short that both ends are near by chance and their
  // direction means nothing.
  return point_segment_distance_2d(p, a, b) <= kTolerance && point_segment_distance_2d(q, a, b) <= kTolerance &&
         distance(p, q) > kTolerance;
}

/// Whether some side of a ring runs against the side of the outline that it was shifted from: an inset past the
/// middle turns over.
bool runs_against_its_sides(const PlanRing& ring, std::span<const Vec2> outline, const PlanRing& shifted) {
  const std::size_t n = outline.size();
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 p = ring[i];
    const Vec2 q = ring[(i + 1) % ring.size()];
    for (std::size_t j = 0; j < n; ++j) {
      const Vec2 a = shifted[j];
      const Vec2 b = shifted[(j + 1) % n];
      // A 10 by 10 square inset by 6 becomes a 2 by 2 square that is still counter-clockwise and
      // inside the outline, so area and position don't give it away. Its side from (6, 6) to (4,
      // 6) came from the one from (0, 0) to (10, 0), and the negative dot product shows the
      // turnover.
      if (lies_along(p, q, a, b) && dot(q - p, outline[(j + 1) % n] - outline[j]) < 0) return true;
    }
  }
  return false;
}

}  // namespace

PlanRing plan_ring_of(std::span<const Vec3> points) {
  PlanRing ring;
  ring.reserve(points.size());
  for (const Vec3& p : points) ring.push_back(p.xy());
  return ring;
}

bool stands_upright(const Plane& plane) { return std::abs(plane.normal.z) < kMinTerrainSlope; }

// Solves normal · p + d = 0 for z. The plane must not be upright, or this divides by almost
// nothing; rule that out with stands_upright first.
double plane_height_at(const Plane& plane, Vec2 point) {
  const Vec3& n = plane.normal;
  return (-plane.d - n.x * point.x - n.y * point.y) / n.z;
}

double plan_distance_to_polygon(std::span<const Vec2> ring, Vec2 point) {
  return ring_contains(ring, point) ? 0 : ring_distance(ring, point);
}

std::vector<Vec2> resample_ring(std::span<const Vec2> ring, double spacing, std::size_t limit) {
  std::vector<Vec2> points;
  if (ring.empty()) return points;
  if (!(spacing > kTolerance)) {
    for (const Vec2 p : ring) {
      points.push_back(p);
      if (points.size() >= limit) break;
    }
    return points;
  }
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i];
    const Vec2 b = ring[(i + 1) % ring.size()];
    const double pieces = std::clamp(std::ceil(distance(a, b) / spacing), 1.0, 10'000.0);
    // A NaN length passes through clamp, and converting it to an integer is undefined, so such a
    // side counts as one piece.
    const auto k = static_cast<std::size_t>(std::isfinite(pieces) ? pieces : 1);
    for (std::size_t m = 0; m < k; ++m) {
      // The far end is left to the next side, which starts there. A side of 10 at spacing 4 gives
      // 3 pieces, with points at 0, 3.33 and 6.67.
      points.push_back(a + (b - a) * (static_cast<double>(m) / static_cast<double>(k)));
      if (points.size() >= limit) return points;
    }
  }
  return points;
}

PlanRing offset_outline(std::span<const Vec2> outline, double distance) {
  PlanRing ring;
  for (const Vec2 p : outline) {
    // Repeated points would give sides without direction. The parameter hides the function of the
    // same name, hence the qualified call.
    if (ring.empty() || qm::distance(p, ring.back()) > kTolerance) ring.push_back(p);
  }
  if (ring.size() >= 2 && qm::distance(ring.back(), ring.front()) <= kTolerance) ring.pop_back();
  // Without a usable distance the ring comes back with repeats dropped but its winding unchanged;
  // past this point it is counter-clockwise.
  if (ring.size() < 3 || !std::isfinite(distance) || !(distance > 0)) return ring;
  if (polygon_area_2d(ring) < 0) std::ranges::reverse(ring);
  // Outward is to the right of a counter-clockwise ring.
  PlanRing grown = shifted_left(ring, -distance);
  std::vector<PlanRing> pieces = union_loops(std::span(&grown, 1));
  std::erase_if(pieces, [](const PlanRing& piece) { return piece.size() <= 2 || !(polygon_area_2d(piece) > 0); });
  return largest_ring(pieces).value_or(std::move(grown));
}

std::vector<PlanRing> inset_outline(std::span<const Vec2> outline, double distance) {
  std::vector<PlanRing> rings;
  if (outline.size() < 3 || !std::isfinite(distance) || !(distance > 0)) return rings;
  // Left is inward only for a counter-clockwise outline, and this function does not turn the ring
  // round itself. A narrow waist may split the inset into several rings.
  const PlanRing shifted = shifted_left(outline, distance);
  for (PlanRing& piece : union_loops(std::span(&shifted, 1))) {
    if (piece.size() <= 2 || !(polygon_area_2d(piece) > 0)) continue;
    const bool within =
        std::ranges::all_of(piece, [&](Vec2 p) { return plan_distance_to_polygon(outline, p) <= kTolerance; });
    if (within && !runs_against_its_sides(piece, outline, shifted)) rings.push_back(std::move(piece));
  }
  return rings;
}

std::optional<PlanRing> largest_ring(std::span<const PlanRing> rings) {
  std::optional<PlanRing> largest;
  double largest_area = 0;
  for (const PlanRing& ring : rings) {
    const double area = ring.size() >= 3 ? polygon_area_2d(ring) : 0;
    // The first ring is taken whatever its area, and among equals the last one wins. Areas are
    // signed, so a clockwise ring loses to a counter-clockwise one.
    if (!largest || !(area < largest_area)) {
      largest = ring;
      largest_area = area;
    }
  }
  return largest;
}

std::vector<std::pair<double, double>> clip_segment_to_polygon(std::span<const Vec2> outer,
                                                               std::span<const PlanRing> holes, Vec2 a, Vec2 b) {
  std::vector<std::pair<double, double>> intervals;
  const Vec2 d = b - a;
  const double L = length(d);
  if (!(L > kTolerance)) return intervals;
  std::vector<double> ts{0, 1};
  const auto add_ring = [&](std::span<const Vec2> ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 p = ring[i];
      const Vec2 q = ring[(i + 1) % ring.size()];
      const Vec2 r = q - p;
      const double M = d.x * r.y - d.y * r.x;
      // Sides nearly parallel to the segment give no crossing; the corner test below supplies
      // their ends as stops instead.
      if (std::abs(M) > length(r) * L * 1e-12) {
        const double t = (r.y * (p.x - a.x) - r.x * (p.y - a.y)) / M;
        const double u = ((p.x - a.x) * d.y - (p.y - a.y) * d.x) / M;
        if (t >= 0 && t <= 1 && u >= -1e-9 && u <= 1.000000001) ts.push_back(t);
      }
      const double s = clamp01(dot(p - a, d) / (L * L));
      if (distance(p, a + d * s) <= kTolerance) ts.push_back(s);
    }
  };
  add_ring(outer);
  for (const PlanRing& hole : holes) add_ring(hole);
  std::erase_if(ts, [](double t) { return !std::isfinite(t); });
  std::ranges::sort(ts);
  const double gap = 5e-4 / L;
  std::vector<double> kept;
  for (const double t : ts) {
    if (kept.empty() || t > kept.back() + gap) kept.push_back(t);
  }
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    // Nothing is crossed between neighbouring stops, so the midpoint speaks for the whole stretch.
    // From x = -5 to 15 across a square from 0 to 10, the stops 0, 0.25, 0.75 and 1 leave only
    // 0.25 to 0.75.
    const Vec2 m = a + d * ((kept[i] + kept[i + 1]) / 2);
    bool inside = outer.size() >= 3 && ring_contains(outer, m) &&
                  std::ranges::none_of(holes, [&](const PlanRing& hole) { return ring_contains(hole, m); });
    // A stretch along a rim counts as inside, even slightly beyond it; chords_over relies on its
    // own stricter test to drop what lies outside.
    if (!inside) inside = point_near_rings(m, outer, holes);
    if (!inside) continue;
    if (!intervals.empty() && intervals.back().second >= kept[i] - gap) {
      intervals.back().second = kept[i + 1];
    } else {
      intervals.emplace_back(kept[i], kept[i + 1]);
    }
  }
  return intervals;
}

bool point_near_rings(Vec2 point, std::span<const Vec2> outer, std::span<const PlanRing> inner) {
  // An empty ring is at no distance the rim could be within.
  const auto near = [&](std::span<const Vec2> ring) { return ring_distance(ring, point) <= kTolerance; };
  return near(outer) || std::ranges::any_of(inner, near);
}

bool plan_points_not_finite(std::span<const Vec2> points, std::span<const Vec2> more) {
  const auto bad = [](Vec2 p) { return !is_finite(p); };
  return std::ranges::any_of(points, bad) || std::ranges::any_of(more, bad);
}

bool plan_points_out_of_range(std::span<const Vec2> points, std::span<const Vec2> more) {
  // Comparisons with NaN are false, so NaN goes unreported here and needs plan_points_not_finite.
  const auto bad = [](Vec2 p) { return std::abs(p.x) > kMaxCoordinate || std::abs(p.y) > kMaxCoordinate; };
  return std::ranges::any_of(points, bad) || std::ranges::any_of(more, bad);
}

bool transform_keeps_horizontal(const Mat4& transform) {
  const Vec3 z = mat4_transform_vector(transform, kUnitZ);
  const double size = length(z);
  if (!std::isfinite(size) || size < 1e-12) return false;
  const Vec3 unit = z / size;
  if (!std::isfinite(unit.x) || !std::isfinite(unit.y) || !(unit.z > 0.999999)) return false;
  const Vec3 x = mat4_transform_vector(transform, kUnitX);
  const Vec3 y = mat4_transform_vector(transform, kUnitY);
  // An upright z axis is not enough, as a shear can still tilt x or y out of the horizontal. The
  // allowed rise grows with the scale but never falls below 1e-6.
  return std::abs(x.z) < 1e-6 * std::max(length(x), 1.0) && std::abs(y.z) < 1e-6 * std::max(length(y), 1.0);
}

}  // namespace qm
