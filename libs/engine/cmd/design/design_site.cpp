#include "engine/cmd/design/design_site.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm::design {
namespace {

/// The cells of the grid whose centres may lie in the shapes' bounds, in index order.
template <class Visit>
void cells_in_bounds(const SiteGrid& grid, std::span<const Shape> shapes, Visit visit) {
  const auto box = outline_bounds(shapes);
  if (!box || grid.cols == 0) return;
  const auto index = [](double v) { return v > 0 ? static_cast<std::size_t>(std::min(v, 1e15)) : std::size_t{0}; };
  const std::size_t c0 = index(std::floor((box->min.x - grid.origin.x) / grid.cell));
  const std::size_t r0 = index(std::floor((box->min.y - grid.origin.y) / grid.cell));
  const std::size_t c1 = std::min(grid.cols, index(std::ceil((box->max.x - grid.origin.x) / grid.cell)));
  const std::size_t r1 = std::min(grid.rows, index(std::ceil((box->max.y - grid.origin.y) / grid.cell)));
  for (std::size_t r = r0; r < r1; ++r)
    for (std::size_t c = c0; c < c1; ++c) {
      const std::size_t k = r * grid.cols + c;
      if (outline_contains(shapes, grid.centre(k))) visit(k);
    }
}

}  // namespace

double mean_sun_hours_in(const DesignSite& site, std::span<const Shape> shapes) {
  double sum = 0;
  std::size_t count = 0;
  cells_in_bounds(site.grid, shapes, [&](std::size_t k) {
    if (!site.grid.garden_cell(k)) return;
    sum += site.grid.sun(k);
    ++count;
  });
  return count > 0 ? sum / static_cast<double>(count) : 0;
}

double site_slope_percent(const SiteGrid& grid, std::span<const Shape> shapes) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  std::size_t count = 0;
  cells_in_bounds(grid, shapes, [&](std::size_t k) {
    if (k >= grid.inside.size() || grid.inside[k] != 1 || k >= grid.height.size() || !std::isfinite(grid.height[k]))
      return;
    lo = std::min(lo, grid.height[k]);
    hi = std::max(hi, grid.height[k]);
    ++count;
  });
  const auto box = outline_bounds(shapes);
  if (!box || count < 2) return 0;
  const double diagonal = length(box->max - box->min);
  return diagonal > 0 ? (hi - lo) / diagonal * 100 : 0;
}

}  // namespace qm::design
