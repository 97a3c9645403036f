/*
 * Builds circles and reshapes rings and open lines, handing each result back as a new list of
 * points. Rings are closed implicitly, so neighbours are found by wrapping indices rather than by
 * repeating the first point. The organic outline chains the other steps: it resamples the ring,
 * pushes each sample along its normal by a seeded wobble, then smooths the result. Simplifying
 * falls back to the input when too little is left, while cleaning reports a collapsed ring as
 * none.
 */
#include "geom/outline_shaping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/numeric.h"
#include "geom/polygon.h"
#include "geom/ring.h"
#include "geom/segment.h"
#include "geom/simplify.h"

namespace qm {
namespace {

constexpr std::size_t kMinCirclePoints = 6;
constexpr std::size_t kMaxCirclePoints = 128;
constexpr std::size_t kMaxSmoothingPasses = 5;
constexpr std::size_t kMaxPointsPerEdge = 10'000;
constexpr int kMaxCleanedCorners = 100;
constexpr double kFinestWobbleSpacing = 0.2;

// Adding the size before subtracting keeps the unsigned index from wrapping at zero. The ring must
// not be empty, or the remainder divides by zero.
Vec2 point_before(std::span<const Vec2> ring, std::size_t i) { return ring[(i + ring.size() - 1) % ring.size()]; }
Vec2 point_after(std::span<const Vec2> ring, std::size_t i) { return ring[(i + 1) % ring.size()]; }

double turn_at(std::size_t i, std::size_t count) { return kTau * static_cast<double>(i) / static_cast<double>(count); }

// Cutting each edge at a quarter and three quarters leaves the corners themselves out, which is
// what rounds them.
void append_quarter_points(std::vector<Vec2>& points, Vec2 a, Vec2 b) {
  points.push_back(0.75 * a + 0.25 * b);
  points.push_back(0.25 * a + 0.75 * b);
}

double perimeter(std::span<const Vec2> ring) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) sum += distance(ring[i], point_after(ring, i));
  return sum;
}

/// Three sine waves that each go a whole number of times around a ring, with phases drawn from a seed.
class Wobble {
 public:
  // A ring of length 60 gives 5, so its waves go around 5, 8 and 14 times.
  Wobble(double ring_length, std::uint64_t seed)
      : waves_around_(std::clamp(ring_length / 12, 2.0, 9.0)), hash_(seed * 0x9E3779B97F4A7C15) {}

  /// From -1 to 1, at `angle` radians around the ring.
  double at(double angle) const {
    double sum = 0;
    for (const Wave& wave : kWaves) {
      // The sum may wrap, which is harmless for unsigned numbers. Its top 24 bits become a
      // fraction below 1, then a phase below 6.3, about one full turn.
      const double phase = static_cast<double>((hash_ + wave.salt) >> 40) * 0x1p-24 * 6.3;
      // Rounding down to whole waves makes the end of the ring meet its start without a step.
      sum += wave.share * std::sin(std::floor(wave.frequency * waves_around_) * angle + phase);
    }
    return sum;
  }

 private:
  struct Wave {
    double share;
    double frequency;
    std::uint64_t salt;
  };

  // The shares add up to 1, which keeps the sum within the promised range.
  static constexpr std::array<Wave, 3> kWaves{
      {{0.55, 1, 0xBF58476D1CE4E5B9}, {0.3, 1.7, 0x7EB08EDA39C9CB72}, {0.15, 2.9, 0x3E08D64756AEB12B}}};

  double waves_around_;
  std::uint64_t hash_;
};

/// Appends the simplified chain without its last point, at which the next chain starts.
void append_simplified(Ring& kept, std::span<const Vec3> chain, double tolerance) {
  for (const Vec3& point : simplify_polyline(chain, tolerance)) kept.push_back(point.xy());
  kept.pop_back();
}

/// The first corner that is straight or the tip of a spike.
std::optional<std::size_t> first_idle_corner(std::span<const Vec2> ring, double tolerance) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 before = point_before(ring, i);
    const Vec2 after = point_after(ring, i);
    // The tip of a spike lies far from the short segment between its neighbours, so only the
    // second test finds it.
    if (point_segment_distance_2d(ring[i], before, after) <= tolerance || distance(before, after) <= tolerance)
      return i;
  }
  return std::nullopt;
}

}  // namespace

Ring circle_ring(Vec2 centre, std::size_t point_count, double radius) {
  Ring ring(std::clamp(point_count, kMinCirclePoints, kMaxCirclePoints));
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double angle = turn_at(i, ring.size());
    ring[i] = centre + radius * Vec2{std::cos(angle), std::sin(angle)};
  }
  return ring;
}

Ring smooth_ring(Ring ring, std::size_t passes) {
  // Each pass doubles the points, so the limit of five holds growth to 32 times.
  for (passes = std::min(passes, kMaxSmoothingPasses); passes > 0 && ring.size() >= 3; --passes) {
    Ring cut;
    for (std::size_t i = 0; i < ring.size(); ++i) append_quarter_points(cut, ring[i], point_after(ring, i));
    ring = std::move(cut);
  }
  return ring;
}

std::vector<Vec2> smooth_polyline(std::vector<Vec2> points, std::size_t passes) {
  for (passes = std::min(passes, kMaxSmoothingPasses); passes > 0 && points.size() >= 3; --passes) {
    // Both ends are put back because cutting would otherwise shorten the line.
    std::vector<Vec2> cut{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i) append_quarter_points(cut, points[i - 1], points[i]);
    cut.push_back(points.back());
    points = std::move(cut);
  }
  return points;
}

Ring resample_ring(std::span<const Vec2> ring, double spacing) {
  Ring samples;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 end = point_after(ring, i);
    // An edge of 10 at spacing 3 gets 4 pieces, with samples at 0, 2.5, 5 and 7.5; its end is
    // added by the next edge.
    const auto pieces = saturating_cast<std::size_t>(std::ceil(distance(ring[i], end) / spacing));
    samples.push_back(ring[i]);
    for (std::size_t k = 1; k < std::min(pieces, kMaxPointsPerEdge); ++k) {
      samples.push_back(lerp(ring[i], end, static_cast<double>(k) / static_cast<double>(pieces)));
    }
  }
  return samples;
}

Ring organic_ring(std::span<const Vec2> ring, std::uint64_t seed, double amplitude, double spacing) {
  const Ring samples = resample_ring(ring, std::max(kFinestWobbleSpacing, spacing));
  if (samples.size() <= 3) return {ring.begin(), ring.end()};

  const Wobble wobble(perimeter(samples), seed);
  // The left normal points into a counter-clockwise ring, so the sign makes positive wobble push
  // outward for either winding.
  const double outward = polygon_area_2d(samples) > 0 ? -1 : 1;
  Ring moved(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Vec2 tangent = point_after(samples, i) - point_before(samples, i);
    // Where both neighbours coincide the tangent is zero; the floor avoids dividing by it, and the
    // point stays put.
    const Vec2 normal = outward * left_normal(tangent) / std::max(length(tangent), 1e-9);
    moved[i] = samples[i] + wobble.at(turn_at(i, samples.size())) * amplitude * normal;
  }
  return smooth_ring(std::move(moved), 2);
}

Ring simplify_ring(std::span<const Vec2> ring, double tolerance) {
  Ring kept;
  if (ring.size() > 3) {
    // The ring is opened into two chains, between its first point and the one farthest from that.
    std::vector<Vec3> closed;
    std::size_t far = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      closed.push_back(at_height(ring[i], 0));
      // On ties the later point wins, so even when all points coincide the index moves past 0 and
      // both chains have at least two points. A square splits at index 2, into points 0 to 2 and 2
      // to 0.
      if (distance_squared(ring[i], ring.front()) >= distance_squared(ring[far], ring.front())) far = i;
    }
    closed.push_back(closed.front());
    append_simplified(kept, std::span(closed).first(far + 1), tolerance);
    append_simplified(kept, std::span(closed).subspan(far), tolerance);
  }
  return kept.size() >= 3 ? kept : Ring(ring.begin(), ring.end());
}

std::optional<Ring> clean_ring(std::span<const Vec2> ring, double tolerance) {
  Ring cleaned(ring.begin(), ring.end());
  drop_ring_repeats(cleaned, [tolerance](Vec2 a, Vec2 b) { return distance(a, b) <= tolerance; });
  for (int removed = 0; removed < kMaxCleanedCorners && cleaned.size() > 3; ++removed) {
    const auto idle = first_idle_corner(cleaned, tolerance);
    if (!idle) break;
    // Removing a corner gives its neighbours new neighbours, so the search starts again from the
    // front.
    cleaned.erase(cleaned.begin() + static_cast<std::ptrdiff_t>(*idle));
  }
  // With a tolerance of 0.1, a ring must enclose more than 0.01 to be kept, whichever way it
  // winds.
  if (std::abs(polygon_area_2d(cleaned)) > tolerance * tolerance) return cleaned;
  return std::nullopt;
}

std::optional<Shape> clean_shape(const Shape& shape, double tolerance) {
  const auto outer = shape.empty() ? std::nullopt : clean_ring(shape.front(), tolerance);
  if (!outer) return std::nullopt;
  Shape cleaned{*outer};
  for (const Ring& hole : std::span(shape).subspan(1)) {
    // A hole that collapses is just left out, whereas losing the outer ring loses the shape.
    if (auto kept = clean_ring(hole, tolerance)) cleaned.push_back(std::move(*kept));
  }
  return cleaned;
}

}  // namespace qm
