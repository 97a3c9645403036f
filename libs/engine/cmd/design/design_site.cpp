/*
 * Works out which cells of a site grid lie inside a set of outlines, and takes measures of the
 * site: mean sun, slope and a frame along the street edge. The sun and slope figures both start
 * from `grid_cells_in`, which picks cells by geometry alone; each then drops the cells it cannot
 * use. The street frame needs no grid, only one edge of the plot. Nothing is kept between calls.
 */
#include "engine/cmd/design/design_site.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geom/polygon.h"

namespace qm::design {

// Gives cell numbers (row * cols + column) in ascending order. A cell is judged by its centre
// alone, and in each shape the first ring is the outline and the later ones are holes.
std::vector<std::size_t> grid_cells_in(const SiteGrid& grid, std::span<const Shape> shapes) {
  std::vector<std::size_t> cells;
  const auto box = outline_bounds(shapes);
  if (!box || grid.cols == 0) return cells;
  // Negative values and NaN become 0 and large ones stop at 1e15, since converting a double that
  // std::size_t cannot hold is undefined.
  const auto index = [](double v) { return v > 0 ? static_cast<std::size_t>(std::min(v, 1e15)) : std::size_t{0}; };
  const std::size_t c0 = index(std::floor((box->min.x - grid.origin.x) / grid.cell));
  const std::size_t r0 = index(std::floor((box->min.y - grid.origin.y) / grid.cell));
  const std::size_t c1 = std::min(grid.cols, index(std::ceil((box->max.x - grid.origin.x) / grid.cell)));
  const std::size_t r1 = std::min(grid.rows, index(std::ceil((box->max.y - grid.origin.y) / grid.cell)));
  if (r0 >= r1 || c0 >= c1) return cells;
  // Each side is listed under the rows whose centre lines it may cross, so that a row tries its own sides alone. A side
  // whose ends are not finite is tried in every row.
  const auto row_centre = [&](std::size_t r) { return grid.origin.y + (static_cast<double>(r) + 0.5) * grid.cell; };
  const auto row_near = [&](double y) { return (y - grid.origin.y) / grid.cell - 0.5; };
  const auto rows_of = [&](Vec2 a, Vec2 b) {
    if (!std::isfinite(a.y) || !std::isfinite(b.y)) return std::pair{r0, r1};
    // The spare rows at both ends absorb rounding; a row too many costs only one more test. With
    // origin 0 and cell 1, a side from y 2.2 to 3.7 is listed under rows 0 to 5 before clamping,
    // though it crosses only the centres 2.5 and 3.5.
    const std::size_t first = index(std::floor(row_near(std::min(a.y, b.y))) - 1);
    const std::size_t last = index(std::ceil(row_near(std::max(a.y, b.y))) + 2);
    return std::pair{std::clamp(first, r0, r1), std::clamp(last, r0, r1)};
  };
  struct Side {
    std::size_t shape, ring, end;  ///< The side from the point before `end` to `end`.
  };
  std::vector<std::size_t> row_start(r1 - r0 + 1, 0);
  const auto each_side = [&](auto&& take) {
    for (std::size_t s = 0; s < shapes.size(); ++s)
      for (std::size_t i = 0; i < shapes[s].size(); ++i) {
        const Ring& ring = shapes[s][i];
        if (ring.size() < 3) continue;
        for (std::size_t e = 0; e < ring.size(); ++e) {
          const auto [first, last] = rows_of(ring[(e + ring.size() - 1) % ring.size()], ring[e]);
          for (std::size_t r = first; r < last; ++r) take(r - r0, Side{s, i, e});
        }
      }
  };
  // Counts go one slot ahead, so that the running sum leaves each row's start: counts of 2, 0 and
  // 3 become 0, 2, 2, 5. The second pass fills `sides` through the cursors in `filled`, so both
  // passes must visit the same sides.
  each_side([&](std::size_t row, const Side&) { ++row_start[row + 1]; });
  for (std::size_t r = 1; r < row_start.size(); ++r) row_start[r] += row_start[r - 1];
  std::vector<Side> sides(row_start.back());
  std::vector<std::size_t> filled(row_start.begin(), row_start.end() - 1);
  each_side([&](std::size_t row, const Side& side) { sides[filled[row]++] = side; });

  // Row by row, each ring's crossings of the row's centre line decide for all its cells at once, by the same
  // even-odd rule and the same arithmetic as `outline_contains`.
  std::vector<std::vector<std::vector<double>>> crossings(shapes.size());
  for (std::size_t s = 0; s < shapes.size(); ++s) crossings[s].resize(shapes[s].size());
  for (std::size_t r = r0; r < r1; ++r) {
    const double y = row_centre(r);
    for (auto& rings : crossings)
      for (std::vector<double>& xs : rings) xs.clear();
    for (std::size_t k = row_start[r - r0]; k < row_start[r - r0 + 1]; ++k) {
      const Ring& ring = shapes[sides[k].shape][sides[k].ring];
      const std::size_t e = sides[k].end;
      if (const std::optional<double> x = row_crossing(ring[(e + ring.size() - 1) % ring.size()], ring[e], y))
        crossings[sides[k].shape][sides[k].ring].push_back(*x);
    }
    for (auto& rings : crossings)
      for (std::vector<double>& xs : rings) std::ranges::sort(xs);
    for (std::size_t c = c0; c < c1; ++c) {
      const std::size_t k = r * grid.cols + c;
      const double x = grid.centre(k).x;
      const auto in_ring = [&](const std::vector<double>& xs) {
        // Counts the crossings to the right of the centre, which needs `xs` sorted. With crossings
        // at 2 and 8, x = 5 has one and is inside; x = 1 has two and x = 9 none, so both are
        // outside.
        return static_cast<std::size_t>(xs.end() - std::ranges::upper_bound(xs, x)) % 2 == 1;
      };
      for (std::size_t s = 0; s < shapes.size(); ++s) {
        if (shapes[s].empty() || !in_ring(crossings[s][0])) continue;
        // A centre in a hole of this shape may still lie in a later one, so the search goes on;
        // the break after a hit keeps overlapping shapes from listing a cell twice.
        if (std::none_of(crossings[s].begin() + 1, crossings[s].end(), in_ring)) {
          cells.push_back(k);
          break;
        }
      }
    }
  }
  return cells;
}

std::optional<StreetFrame> street_frame(const DesignSite& site) {
  if (!site.street_edge || *site.street_edge >= site.plot.size()) return std::nullopt;
  const Vec2 p = site.plot[*site.street_edge];
  const Vec2 q = site.plot[(*site.street_edge + 1) % site.plot.size()];
  const double l = distance(p, q);
  // The negated test turns away a NaN length as well as zero, before the division.
  if (!(l > 0)) return std::nullopt;
  const Vec2 u = (q - p) / l;
  return StreetFrame{p, u, left_normal(u)};
}

// With nothing to measure the result is {+inf, -inf}, low above high.
std::pair<double, double> StreetFrame::span(const Ring& ring, double (StreetFrame::*measure)(Vec2) const) const {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const Vec2& a : ring) {
    const double d = (this->*measure)(a);
    if (std::isnan(d)) continue;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  return {lo, hi};
}

double mean_sun_hours_in(const DesignSite& site, std::span<const Shape> shapes) {
  double sum = 0;
  std::size_t count = 0;
  for (const std::size_t k : grid_cells_in(site.grid, shapes)) {
    if (!site.grid.garden_cell(k)) continue;
    sum += site.grid.sun(k);
    ++count;
  }
  // Zero also stands for no garden cell at all.
  return count > 0 ? sum / static_cast<double>(count) : 0;
}

double site_slope_percent(const SiteGrid& grid, std::span<const Shape> shapes) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  std::size_t count = 0;
  for (const std::size_t k : grid_cells_in(grid, shapes)) {
    if (k >= grid.inside.size() || grid.inside[k] != 1 || k >= grid.height.size() || !std::isfinite(grid.height[k]))
      continue;
    lo = std::min(lo, grid.height[k]);
    hi = std::max(hi, grid.height[k]);
    ++count;
  }
  const auto box = outline_bounds(shapes);
  // Below two usable cells there is no difference to take, and `lo` and `hi` may still be
  // infinite. Otherwise it is the rise over the diagonal of the bounds: a box of 30 by 40 has a
  // diagonal of 50, so a rise of 1 gives 2 percent.
  if (!box || count < 2) return 0;
  const double diagonal = length(box->max - box->min);
  return diagonal > 0 ? (hi - lo) / diagonal * 100 : 0;
}

}  // namespace qm::design
