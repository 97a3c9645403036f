/*
 * Turns a brush stroke into the numbers that move terrain: a validity check, a plan distance, a
 * weight that falls off with it, resampled points and seeded noise. The weight is a function of
 * distance over radius, and StrokeReach finds the same distance through a box tree when a path has
 * several sides. The choice of triangles to refine rests on StrokeReach, which joins point
 * distances with a search of the samples. It holds a reference and a span, so stroke and samples
 * must stay alive and unchanged while it is used.
 */
#include "model/terrain/sculpt_brush.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/text.h"
#include "geom/aabb.h"
#include "geom/easing.h"
#include "geom/segment.h"
#include "model/terrain/plan_rings.h"

namespace qm {
namespace {

constexpr double kMaxMagnitude = 1e9;
constexpr double kMinSampleStep = 0.001;
constexpr std::size_t kMaxSideSteps = 10'000;
/// Inches: a triangle narrower than this in plan gets no new point, neither inside nor on a side, as a point on its
/// short side would lie within the distance at which the model welds points of its long one.
constexpr double kMinSplitWidth = 0.01;

// The first shift leaves 53 bits and the second 24, so the result is below 2^53 and converts to
// double exactly.
std::uint64_t noise_hash(std::uint64_t z) {
  const std::uint64_t m = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ULL;
  return (m >> 11) ^ (m >> 40);
}

double corner_value(std::uint64_t z) { return 2.0 * static_cast<double>(noise_hash(z)) * 0x1p-53 - 1.0; }

// The clamp keeps the cast to a 64-bit integer defined for huge quotients, and NaN, which a clamp
// would let through, becomes 0.
std::int64_t lattice(double value) {
  const double f = std::floor(value);
  if (std::isnan(f)) return 0;
  return static_cast<std::int64_t>(std::clamp(f, -1e15, 1e15));
}

}  // namespace

// The order matters: sizes are bounded before the points are scanned, and finiteness is settled
// before the range tests, which a NaN radius would slip through.
ModelResult<> check_sculpt_stroke(const SculptStroke& stroke) {
  const std::span<const Vec2> outline =
      stroke.outline ? std::span<const Vec2>(*stroke.outline) : std::span<const Vec2>();
  if (stroke.path.empty() && !stroke.outline) return fail(ModelError::degenerate("the stroke has no points"));
  if (stroke.path.size() > kMaxStrokePoints || outline.size() > kMaxStrokePoints) {
    return fail(ModelError::limit_exceeded("stroke points"));
  }
  if (plan_points_not_finite(stroke.path, outline) || !std::isfinite(stroke.radius) ||
      !std::isfinite(stroke.strength) || !std::isfinite(stroke.scale)) {
    return fail(ModelError::non_finite());
  }
  if (plan_points_out_of_range(stroke.path, outline) || stroke.radius > kMaxMagnitude ||
      std::abs(stroke.strength) > kMaxMagnitude) {
    return fail(ModelError::out_of_range());
  }
  if (stroke.radius <= kMinBrushRadius) return fail(ModelError::degenerate("the brush radius must be positive"));
  // Written as a negation so that NaN is refused too.
  if (stroke.height && !(std::abs(*stroke.height) <= kMaxMagnitude)) return fail(ModelError::non_finite());
  if (stroke.outline && stroke.outline->size() < 3) {
    return fail(ModelError::degenerate("the relief area needs three points"));
  }
  return {};
}

double stroke_distance(const SculptStroke& stroke, Vec2 point) {
  if (stroke.outline) return plan_distance_to_polygon(*stroke.outline, point);
  const std::vector<Vec2>& path = stroke.path;
  if (path.empty()) return kInfinity;
  if (path.size() == 1) return distance(point, path[0]);
  double best = kInfinity;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const double d = point_segment_distance_2d(point, path[i], path[i + 1]);
    if (d < best) best = d;
  }
  return best;
}

namespace {

/// The weight at this distance from the stroke.
double falloff_at(double distance, double radius) {
  // A zero radius or an infinite distance gives a t that is not finite, and so no weight. With
  // radius 6, a distance of 2 gives t = 1/3 and a weight of (0.5 + 1) / 2 = 0.75.
  const double t = distance / radius;
  if (!std::isfinite(t) || t >= 1) return 0;
  if (t <= 0) return 1;
  return (std::cos(std::numbers::pi * t) + 1) / 2;
}

/// Rounding may put a point's distance a little below the distance to a box around what it is measured to: what
/// lies beyond that in a box is left out only when it lies beyond by this share too.
constexpr double kBoxRounding = 1e-9;

Aabb plan_box(Vec2 a, Vec2 b) { return aabb_of(std::array<Vec3, 2>{at_height(a, 0), at_height(b, 0)}); }

/// The plan distance from a point to a box, or less.
double box_distance(const Aabb& box, Vec2 p) {
  const double dx = std::max({box.min.x - p.x, 0.0, p.x - box.max.x});
  const double dy = std::max({box.min.y - p.y, 0.0, p.y - box.max.y});
  return std::sqrt(dx * dx + dy * dy) * (1 - kBoxRounding);
}

// Box i must stay that of side i: the tree hands back this index, and the distance search uses it
// to find the path points.
std::vector<Aabb> side_boxes(const std::vector<Vec2>& path) {
  std::vector<Aabb> boxes;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) boxes.push_back(plan_box(path[i], path[i + 1]));
  return boxes;
}

std::vector<Aabb> point_boxes(std::span<const Vec2> points) {
  std::vector<Aabb> boxes;
  for (const Vec2 p : points) boxes.push_back(plan_box(p, p));
  return boxes;
}

}  // namespace

double sculpt_falloff(const SculptStroke& stroke, Vec2 point) {
  return falloff_at(stroke_distance(stroke, point), stroke.radius);
}

StrokeReach::StrokeReach(const SculptStroke& stroke, std::span<const Vec2> samples)
    : stroke_(stroke), samples_(samples), sample_points_(point_boxes(samples)) {
  // With an outline, a dab or an empty path the tree stays empty, which sends distance() to the
  // plain stroke_distance.
  if (!stroke.outline && stroke.path.size() > 1) sides_ = BoxTree(side_boxes(stroke.path));
}

double StrokeReach::distance(Vec2 point) const {
  if (sides_.empty()) return stroke_distance(stroke_, point);
  // The nearest side, among those whose boxes are no farther: the same least distance as over all sides.
  double best = kInfinity;
  const std::vector<Vec2>& path = stroke_.path;
  // The bound tightens as best shrinks, so later boxes are tested against the nearest side found
  // so far. The negated comparison keeps a box whose distance is NaN.
  sides_.visit_where([&](const Aabb& box) { return !(box_distance(box, point) > best); },
                     [&](std::uint32_t i) {
                       const double d = point_segment_distance_2d(point, path[i], path[i + 1]);
                       if (d < best) best = d;
                     });
  return best;
}

double StrokeReach::falloff(Vec2 point) const { return falloff_at(distance(point), stroke_.radius); }

bool StrokeReach::sample_near(const std::array<Vec2, 3>& triangle) const {
  const double r = stroke_.radius;
  const Aabb around =
      aabb_of(std::array<Vec3, 3>{at_height(triangle[0], 0), at_height(triangle[1], 0), at_height(triangle[2], 0)})
          .grown(r * (1 + kBoxRounding));
  bool near = false;
  sample_points_.visit_overlapping(around, [&](std::uint32_t i) {
    // Overwritten at each sample, so the visit has to end at the first hit, which is what
    // returning false asks for.
    near = plan_distance_to_polygon(triangle, samples_[i]) < r;
    return !near;
  });
  return near;
}

std::vector<Vec2> stroke_samples(const SculptStroke& stroke) {
  std::vector<Vec2> points = stroke.outline ? *stroke.outline : stroke.path;
  if (stroke.outline && !points.empty()) points.push_back(points.front());
  if (points.empty()) return {};
  // A dab gives its point twice, so a result that is not empty has at least two samples.
  if (points.size() == 1) return {points[0], points[0]};
  const double step = std::max(stroke.radius * 0.25, kMinSampleStep);
  std::vector<Vec2> samples;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec2 a = points[i];
    const Vec2 b = points[i + 1];
    // For radius 8 the step is 2, and a side of length 5 takes ceil(2.5) = 3 equal parts.
    // Coincident points give 0 steps, raised to 1 below.
    const double steps = std::ceil(distance(a, b) / step);
    const std::size_t n =
        std::isfinite(steps) ? static_cast<std::size_t>(std::clamp(steps, 1.0, double{kMaxSideSteps})) : 1;
    for (std::size_t j = 0; j < n; ++j) samples.push_back(a + (b - a) * (static_cast<double>(j) / n));
    // Tested after a whole side, so the result can reach 200,000 + 10,000 + 1 points. The stroke's
    // last point is still added after the break, whatever sides were skipped.
    if (samples.size() > kMaxStrokeSamples) break;
  }
  samples.push_back(points.back());
  return samples;
}

double relief_noise(std::uint64_t seed, Vec2 point, double cell) {
  if (!(cell > 0) || !std::isfinite(cell) || !std::isfinite(point.x) || !std::isfinite(point.y)) return 0;
  constexpr std::uint64_t kStepX = 0x9E3779B97F4A7C15ULL;
  constexpr std::uint64_t kStepY = 0xC2B2AE3D27D4EB4FULL;
  std::uint64_t s = seed * 0x165667B19E3779F9ULL;
  const double x = point.x / cell;
  const double y = point.y / cell;
  double amplitude = 1;
  double frequency = 1;
  double weights = 0;
  double total = 0;
  for (int octave = 0; octave < 4; ++octave) {
    const double fx = x * frequency;
    const double fy = y * frequency;
    // Negative cells wrap as unsigned, and so do the products below: the right corner of cell i
    // hashes the same as the left corner of cell i + 1, which keeps the noise continuous across
    // cells.
    const auto i = static_cast<std::uint64_t>(lattice(fx));
    const auto j = static_cast<std::uint64_t>(lattice(fy));
    const double u = fract(fx);
    const double v = fract(fy);
    const std::uint64_t hx0 = i * kStepX;
    const std::uint64_t hx1 = hx0 + kStepX;
    const std::uint64_t hy0 = j * kStepY;
    const std::uint64_t hy1 = hy0 + kStepY;
    const double c00 = corner_value(s ^ hx0 ^ hy0);
    const double c10 = corner_value(s ^ hx1 ^ hy0);
    const double c01 = corner_value(s ^ hx0 ^ hy1);
    const double c11 = corner_value(s ^ hx1 ^ hy1);
    const double su = smoothstep(u);
    const double sv = smoothstep(v);
    const double bottom = c00 + su * (c10 - c00);
    const double top = c01 + su * (c11 - c01);
    total += (bottom + sv * (top - bottom)) * amplitude;
    weights += amplitude;
    // Amplitudes 1, 0.5, 0.25 and 0.125 add up to 1.875; dividing the total by that sum brings it
    // back to -1..1.
    amplitude /= 2;
    frequency *= 2;
    // Gives the next octave other corner values, so the octaves do not repeat one pattern at a
    // smaller size.
    s += 0xFAD19F5D36160D77ULL;
  }
  return std::clamp(total / weights, -1.0, 1.0);
}

bool terrain_triangle_is_sliver(const TerrainMesh& mesh, const TriangleIndices& triangle) {
  if (!triangle_is_valid(mesh, triangle)) return false;
  return !(triangle_plan_width(mesh.points[triangle[0]], mesh.points[triangle[1]], mesh.points[triangle[2]]) >
           kMinSplitWidth);
}

bool triangle_needs_detail(const TerrainMesh& mesh, std::size_t triangle, const std::set<TerrainPair>& kept,
                           const StrokeReach& reach, double detail) {
  const TriangleIndices& t = mesh.triangles[triangle];
  if (!triangle_is_valid(mesh, t)) return false;
  for (int k = 0; k < 3; ++k) {
    if (kept.contains(terrain_pair(t[k], t[(k + 1) % 3]))) return false;
  }
  const std::array<Vec2, 3> corners{Vec2{mesh.points[t[0]].x, mesh.points[t[0]].y},
                                    Vec2{mesh.points[t[1]].x, mesh.points[t[1]].y},
                                    Vec2{mesh.points[t[2]].x, mesh.points[t[2]].y}};
  const Vec2 centroid = (corners[0] + corners[1] + corners[2]) * (1.0 / 3);
  const auto near = [&](Vec2 p) { return reach.distance(p) < reach.stroke().radius; };
  // A narrow stroke can cross a large triangle and miss its corners and centroid; the sample
  // search catches that, and runs last so that the point tests can settle the matter first.
  const bool reached = std::ranges::any_of(corners, near) || near(centroid) || reach.sample_near(corners);
  if (!reached) return false;
  double longest = 0;
  for (int k = 0; k < 3; ++k) longest = std::max(longest, distance(corners[k], corners[(k + 1) % 3]));
  return longest > detail && !terrain_triangle_is_sliver(mesh, t);
}

std::optional<SculptMode> parse_sculpt_mode(std::string_view text) {
  return parse_word<SculptMode>(ascii_lower(trim(text)));
}

}  // namespace qm
