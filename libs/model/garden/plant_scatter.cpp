/*
 * Places plants at seeded random offsets from a regular pattern, over an area or along a line. For
 * an area, rows of a triangular grid are walked upwards while `ActiveSides` tracks the sides of
 * the outline near the row and `reachable_spans` narrows the columns to try. Each random draw is
 * keyed by the seed and the number of the grid point, not taken from a running stream, so points
 * can be skipped without moving the other plants.
 */
#include "model/garden/plant_scatter.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "geom/polygon.h"
#include "model/terrain/plan_rings.h"

namespace qm {
namespace {

constexpr double kMinArea = 0.001;
constexpr double kMinLength = 0.001;
// Share of a spacing square that one point of the triangular grid takes up, about half the square
// root of 3. An area of 10,000 at spacing 10 is estimated at 10,000 / 86.6, or about 115 points.
constexpr double kGridShare = 0.866;
constexpr double kMaxEstimatedPoints = 10'000;
/// Rows of the grid; beyond this even the rows alone would be too much work.
constexpr double kMaxRows = 1'000'000;

ModelError too_many_plants() { return ModelError::limit_exceeded("plants in one scatter"); }

ModelResult<> check_spacing(double spacing) {
  // Tested first, because a NaN would pass the comparison below.
  if (!std::isfinite(spacing)) return fail(ModelError::non_finite());
  if (spacing < kMinScatterSpacing) return fail(ModelError::out_of_range());
  return {};
}

double clamp_jitter(double jitter) { return std::isfinite(jitter) ? std::clamp(jitter, 0.0, kMaxScatterJitter) : 0; }

bool all_finite_points(std::span<const Vec3> points) {
  return std::ranges::all_of(points, [](const Vec3& p) { return is_finite(p); });
}

struct Interval {
  double lo;
  double hi;
};

/// A side of the outline in plan.
struct Side {
  Vec2 a;
  Vec2 b;
  double low;
  double high;
};

/// The sides that a band of rows can meet, kept as the band moves up.
class ActiveSides {
 public:
  explicit ActiveSides(std::span<const Vec3> boundary) {
    for (std::size_t i = 0; i < boundary.size(); ++i) {
      const Vec3& a = boundary[i];
      const Vec3& b = boundary[(i + 1) % boundary.size()];
      sides_.push_back({{a.x, a.y}, {b.x, b.y}, std::min(a.y, b.y), std::max(a.y, b.y)});
    }
    // Sorted so that `move_to` can take sides in one forward pass. `sides_` must not change after
    // this, as `active_` holds pointers into it.
    std::ranges::sort(sides_, {}, &Side::low);
  }

  /// Moves to the band [low, high]; bands come in rising order.
  void move_to(double low, double high) {
    while (next_ < sides_.size() && sides_[next_].low <= high) active_.push_back(&sides_[next_++]);
    // A side that ends below this band can be dropped for good, since later bands lie higher.
    std::erase_if(active_, [&](const Side* side) { return side->high < low; });
  }

  std::span<const Side* const> active() const { return active_; }

  /// Even-odd test against the active sides, which hold every side that a point in the band can cross.
  bool inside(Vec2 p) const {
    bool inside = false;
    for (const Side* side : active_) {
      if (crosses_ray(side->a, side->b, p)) inside = !inside;
    }
    return inside;
  }

 private:
  std::vector<Side> sides_;
  std::vector<const Side*> active_;
  std::size_t next_ = 0;
};

/// Where along the row at `y` a grid point can keep a plant: inside the outline, or within `reach` of one of its sides.
std::vector<Interval> reachable_spans(const ActiveSides& sides, double y, double reach, double slack) {
  std::vector<Interval> spans;
  std::vector<double> crossings;
  for (const Side* side : sides.active()) {
    const Vec2 a = side->a;
    const Vec2 b = side->b;
    if (const std::optional<double> x = row_crossing(a, b, y)) crossings.push_back(*x);
    // The part of the side within the band, widened by the reach.
    double lo = std::min(a.x, b.x);
    double hi = std::max(a.x, b.x);
    // A level side keeps its full width, which also avoids dividing by zero. For a side from (0,
    // 0) to (10, 10) with y = 5 and reach 1, t runs from 0.4 to 0.6, so x spans 4 to 6 and is then
    // widened to 3 to 7.
    if (a.y != b.y) {
      const double t0 = std::clamp((y - reach - a.y) / (b.y - a.y), 0.0, 1.0);
      const double t1 = std::clamp((y + reach - a.y) / (b.y - a.y), 0.0, 1.0);
      const double x0 = a.x + (b.x - a.x) * t0;
      const double x1 = a.x + (b.x - a.x) * t1;
      lo = std::min(x0, x1);
      hi = std::max(x0, x1);
    }
    spans.push_back({lo - reach - slack, hi + reach + slack});
  }
  std::ranges::sort(crossings);
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
    spans.push_back({crossings[i] - slack, crossings[i + 1] + slack});
  }
  // Overlapping spans are merged so that no column is visited twice, which would put two plants in
  // one place.
  std::ranges::sort(spans, {}, &Interval::lo);
  std::vector<Interval> merged;
  for (const Interval& span : spans) {
    if (!merged.empty() && span.lo <= merged.back().hi) {
      merged.back().hi = std::max(merged.back().hi, span.hi);
    } else {
      merged.push_back(span);
    }
  }
  return merged;
}

}  // namespace

// The result can be exactly 1, as the largest 64-bit values round up when converted to double.
double scatter_random(std::uint64_t seed, std::uint64_t key) {
  return static_cast<double>(splitmix64(seed ^ key)) * 0x1p-64;
}

ModelResult<std::vector<Vec3>> scatter_area(std::span<const Vec3> boundary, std::uint64_t seed, double spacing,
                                            double jitter) {
  QM_TRY(check_spacing(spacing));
  jitter = clamp_jitter(jitter);
  if (boundary.size() < 3 || !all_finite_points(boundary)) {
    return fail(ModelError::degenerate("an area needs three points"));
  }
  const double area = std::abs(polygon_area_2d(plan_ring_of(boundary)));
  if (!std::isfinite(area) || area < kMinArea) return fail(ModelError::degenerate("the area is empty in plan"));
  // A cheap estimate that refuses hopeless requests before any row is walked; the exact limit is
  // checked as plants are added.
  if (area / (spacing * spacing * kGridShare) > kMaxEstimatedPoints) return fail(too_many_plants());

  const Vec3 n = polygon_area_vector(boundary);
  const Vec3 p0 = boundary.front();
  Vec2 low{kInfinity, kInfinity};
  Vec2 high{-kInfinity, -kInfinity};
  for (const Vec3& p : boundary) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  // Rows are 0.866 spacings apart and shifted by half a spacing in turn, so neighbours in adjacent
  // rows are also one spacing apart.
  const double dy = 1.7320508075688772 * spacing * 0.5;
  const double first_y = low.y + dy / 2;
  const double rows = first_y <= high.y ? std::floor((high.y - first_y) / dy) + 1 : 0;
  if (rows > kMaxRows) return fail(too_many_plants());
  // Every grid point is numbered, kept or not, so the count of a row of each parity is all that skipping needs.
  const auto row_start = [&](std::uint64_t row) { return low.x + (row % 2 == 0 ? spacing / 2 : spacing); };
  const auto row_count = [&](std::uint64_t row) -> std::uint64_t {
    const double start = row_start(row);
    return start <= high.x ? static_cast<std::uint64_t>(std::floor((high.x - start) / spacing)) + 1 : 0;
  };
  const std::uint64_t even_count = row_count(0);
  const std::uint64_t odd_count = row_count(1);

  const double reach = jitter * spacing;
  const double slack = (std::abs(low.x) + std::abs(high.x) + spacing) * 1e-9;
  ActiveSides sides(boundary);
  std::vector<Vec3> kept;
  for (std::uint64_t row = 0; static_cast<double>(row) < rows; ++row) {
    const double y = first_y + static_cast<double>(row) * dy;
    sides.move_to(y - reach, y + reach);
    const double start = row_start(row);
    const std::uint64_t count = row % 2 == 0 ? even_count : odd_count;
    // Counts the points of all earlier rows. Row 3 follows two even rows and one odd one, so with
    // 5 and 4 points it starts at 14.
    const std::uint64_t first_number = (row + 1) / 2 * even_count + row / 2 * odd_count;
    for (const Interval& span : reachable_spans(sides, y, reach, slack)) {
      // Clamping to the row's own columns keeps its numbers apart from those of other rows; an
      // empty row gives `to` = -1 and no steps.
      const double from = std::max(std::ceil((span.lo - start) / spacing), 0.0);
      const double to = std::min(std::floor((span.hi - start) / spacing), static_cast<double>(count) - 1);
      for (double column = from; column <= to; ++column) {
        const double x = start + column * spacing;
        const std::uint64_t c = first_number + static_cast<std::uint64_t>(column);
        const double angle = kTau * scatter_random(seed, 3 * c + 4);
        // The square root spreads the offsets evenly over the disc. They stay within `reach`, and
        // so within the band that the active sides cover.
        const double radius = std::sqrt(scatter_random(seed, 3 * c + 5)) * jitter * spacing;
        Vec2 point{x + radius * std::cos(angle), y + radius * std::sin(angle)};
        // A plant moved outside the outline goes back to its grid point, and is left out if that
        // is outside too.
        if (!sides.inside(point)) {
          if (!sides.inside({x, y})) continue;
          point = {x, y};
        }
        // Sets the plant on the plane through the first point with the outline's normal; a
        // near-vertical plane would divide by almost zero, so the first point's height is used.
        const double z = std::abs(n.z) > 1e-9 ? p0.z - ((point.x - p0.x) * n.x + (point.y - p0.y) * n.y) / n.z : p0.z;
        kept.push_back({point.x, point.y, z});
        if (kept.size() > kMaxScatterPlants) return fail(too_many_plants());
      }
    }
  }
  return kept;
}

// Spaces plants by distance along the whole line, so the rhythm carries on round corners. Segments
// of 5 and 5 with spacing 4 get plants at 0, 4 and 8, the last one 3 into the second segment. The
// heading is that of the segment in plan.
ModelResult<std::vector<LinePosition>> scatter_line(std::span<const Vec3> line, std::uint64_t seed, double spacing,
                                                    double jitter) {
  QM_TRY(check_spacing(spacing));
  jitter = clamp_jitter(jitter);
  if (line.size() < 2 || !all_finite_points(line)) return fail(ModelError::degenerate("a line needs two points"));
  double total = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) total += distance(line[i], line[i + 1]);
  if (!(total >= kMinLength) || !std::isfinite(total)) return fail(ModelError::zero_length_edge());
  if (total / spacing > static_cast<double>(kMaxScatterPlants)) return fail(too_many_plants());

  // Lets a plant due exactly at the end survive rounding: length 12 at spacing 4 gives four
  // plants.
  const double eps = (total + 1) * 1e-9;
  std::vector<LinePosition> positions;
  double along_line = 0;
  double segment_start = 0;
  std::uint64_t i = 0;
  for (std::size_t s = 0; s + 1 < line.size(); ++s) {
    const Vec3& a = line[s];
    const Vec3& b = line[s + 1];
    const double g = distance(a, b);
    if (g < kMinLength) continue;
    const Vec3 d = (b - a) / g;
    const double heading = std::atan2(d.y, d.x);
    while (along_line <= segment_start + g + eps) {
      // The clamp keeps a shifted plant on its own segment, so the first cannot slide off the
      // start.
      const double along = std::clamp(
          (along_line - segment_start) + (scatter_random(seed, 2 * i + 1) - 0.5) * 2 * jitter * spacing, 0.0, g);
      const double side = (scatter_random(seed, 2 * i + 2) - 0.5) * 2 * jitter * spacing;
      positions.push_back(
          {{a.x + d.x * along - d.y * side, a.y + d.y * along + d.x * side, a.z + d.z * along}, heading});
      ++i;
      if (positions.size() > kMaxScatterPlants) return fail(too_many_plants());
      along_line += spacing;
    }
    segment_start += g;
  }
  return positions;
}

}  // namespace qm
