/*
 * Turns a surface grid and a terrain grid into a list of trees. `canopy_height` subtracts the two,
 * `remove_buildings` blanks roofs in that array and `box_mean` smooths it; the order matters,
 * since a roof blanked after the smoothing would already have spread into the cells beside it.
 * `find_canopy_trees` then takes local maxima of the smoothed heights as tops, measures each crown
 * by walking outwards from its top, and thins out tops that stand too close together. The height
 * arrays are row-major, with the surface grid's width.
 */
#include "geo/canopy.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "geo/answer.h"
#include "geom/polygon.h"

namespace qm::geo {
namespace {

// Both the largest grid that is searched, 4000 by 4000 cells for instance, and the ceiling for
// lengths counted in cells, which keeps their conversion to integers in range.
constexpr std::uint64_t kMaxCells = 16'000'000;
constexpr double kLowestCrown = 3;   ///< Metres above the terrain.
constexpr double kLongestWalk = 12;  ///< Metres from a crown top to its edge.

/// Blanks the cells of each building, and those within about a metre of its walls.
void remove_buildings(const HeightGrid& grid, const std::vector<BuildingFootprint>& buildings, std::vector<double>& h) {
  // A cell goes when its centre, or a point one metre from it along either axis, lies in the
  // outline. Past a corner this reaches less far: a centre 0.8 m beyond a square's corner in both
  // x and y keeps its height.
  constexpr Vec2 kOffsets[]{{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const BuildingFootprint& building : buildings) {
    const auto block = grid_window(grid, building.outline, 1.0);
    if (!block || building.outline.empty()) continue;
    for (std::size_t row = block->first_row; row <= block->last_row; ++row) {
      for (std::size_t column = block->first_column; column <= block->last_column; ++column) {
        const Vec2 centre = cell_centre(grid, column, row);
        if (std::ranges::any_of(kOffsets, [&](Vec2 d) { return ring_contains(building.outline, centre + d); })) {
          h[row * grid.width + column] = 0;
        }
      }
    }
  }
}

/// The mean of each cell's square of (2r + 1)² cells, of those inside the grid. A square that covers a whole row (or
/// column) has one sum for all its cells, taken once in the same order.
std::vector<double> box_mean(const std::vector<double>& h, std::size_t width, std::size_t height, std::size_t r) {
  // Sums along the rows first, then adds those sums down the columns, so a cell costs about 2(2r +
  // 1) additions in place of (2r + 1)². Neither side may be 0, as `width - 1` and `height - 1`
  // would wrap.
  std::vector<double> across(h.size()), mean(h.size());
  for (std::size_t row = 0; row < height; ++row) {
    std::optional<double> whole_row;
    for (std::size_t column = 0; column < width; ++column) {
      const std::size_t first = column >= r ? column - r : 0, last = std::min(width - 1, column + r);
      const bool whole = first == 0 && last == width - 1;
      if (whole && whole_row) {
        across[row * width + column] = *whole_row;
        continue;
      }
      double sum = 0;
      for (std::size_t c = first; c <= last; ++c) sum += h[row * width + c];
      across[row * width + column] = sum;
      if (whole) whole_row = sum;
    }
  }
  // One slot for each column, because the rows are the outer loop here: the first row whose span
  // covers the full height fills it, and later rows read it.
  std::vector<std::optional<double>> whole_columns(width);
  for (std::size_t row = 0; row < height; ++row) {
    const std::size_t first_row = row >= r ? row - r : 0, last_row = std::min(height - 1, row + r);
    const bool whole = first_row == 0 && last_row == height - 1;
    for (std::size_t column = 0; column < width; ++column) {
      std::optional<double>& shared = whole_columns[column];
      double sum = 0;
      if (whole && shared) {
        sum = *shared;
      } else {
        for (std::size_t rr = first_row; rr <= last_row; ++rr) sum += across[rr * width + column];
        if (whole) shared = sum;
      }
      // The divisor counts the cells really summed, so means do not sink at the edge: with r = 1 a
      // corner of a large grid averages 4 cells, an inner cell 9.
      const std::size_t columns = std::min(width - 1, column + r) - (column >= r ? column - r : 0) + 1;
      mean[row * width + column] = sum / static_cast<double>(columns * (last_row - first_row + 1));
    }
  }
  return mean;
}

/// The span of offsets from `at` within `reach` cells that stays inside a side of `size` cells.
std::pair<std::ptrdiff_t, std::ptrdiff_t> offsets_inside(std::ptrdiff_t at, std::ptrdiff_t reach, std::size_t size) {
  // Signed, as offsets go both ways: 2 with a reach of 5 in a side of 6 cells gives -2 to 3, which
  // are cells 0 to 5.
  return {std::max(-reach, -at), std::min(reach, static_cast<std::ptrdiff_t>(size) - 1 - at)};
}

}  // namespace

std::vector<double> canopy_height(const HeightGrid& surface, const HeightGrid& terrain) {
  std::vector<double> h(surface.width * surface.height, 0.0);
  for (std::size_t row = 0; row < surface.height; ++row) {
    for (std::size_t column = 0; column < surface.width; ++column) {
      const std::size_t at = row * surface.width + column;
      const double d = (at < surface.heights.size() ? surface.heights[at] : NAN) -
                       height_at(terrain, cell_centre(surface, column, row));
      // A missing height makes the difference NaN; left in, it would spoil every mean it enters.
      // Differences below 0 are kept.
      h[at] = std::isfinite(d) ? d : 0;
    }
  }
  return h;
}

std::vector<CanopyTree> find_canopy_trees(const HeightGrid& surface, const HeightGrid& terrain,
                                          const std::vector<BuildingFootprint>& buildings) {
  const std::size_t width = surface.width, height = surface.height;
  // The negated comparisons also turn away a NaN cell size. Lengths are divided by the smaller
  // size below, so both must be positive.
  if (width == 0 || height == 0 || width * height > kMaxCells || !(surface.cell_x > 0) || !(surface.cell_y > 0)) {
    return {};
  }
  const double c = std::min(surface.cell_x, surface.cell_y);
  std::vector<double> h = canopy_height(surface, terrain);
  remove_buildings(surface, buildings, h);
  // No span of cells reaches past the grid's, so every count of cells is capped at the most a grid has.
  const auto cells_within = [&](double metres) { return std::min(metres / c, static_cast<double>(kMaxCells)); };
  // At least one cell, so there is always some smoothing: cells of 0.5 m give r = 2, a square of 5
  // by 5.
  const std::size_t r = std::max<std::size_t>(1, static_cast<std::size_t>(std::round(cells_within(1))));
  const std::vector<double> s = box_mean(h, width, height, r);
  const auto smooth = [&](std::ptrdiff_t row, std::ptrdiff_t column) {
    if (row < 0 || column < 0 || row >= static_cast<std::ptrdiff_t>(height) ||
        column >= static_cast<std::ptrdiff_t>(width)) {
      return 0.0;
    }
    return s[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)];
  };

  std::vector<CanopyTree> tops;
  const auto walk_steps = static_cast<std::ptrdiff_t>(std::floor(cells_within(kLongestWalk)));
  for (std::ptrdiff_t row = 0; row < static_cast<std::ptrdiff_t>(height); ++row) {
    for (std::ptrdiff_t column = 0; column < static_cast<std::ptrdiff_t>(width); ++column) {
      const double top = smooth(row, column);
      if (top < kLowestCrown) continue;
      // Higher crowns must dominate a wider circle: 2.5 m for a top of 10 m, 4 m for one of 20 m.
      const double reach = std::clamp(0.15 * top + 1, 2.0, 6.0);
      // Cells off the grid count as 0, below any crown, so the search stays on the grid: with tiny cells the
      // reach spans far more cells than the grid has.
      const auto n = static_cast<std::ptrdiff_t>(std::ceil(cells_within(reach)));
      const auto [first_di, last_di] = offsets_inside(row, n, height);
      const auto [first_dj, last_dj] = offsets_inside(column, n, width);
      bool is_top = true;
      for (std::ptrdiff_t di = first_di; di <= last_di && is_top; ++di) {
        for (std::ptrdiff_t dj = first_dj; dj <= last_dj; ++dj) {
          if ((di == 0 && dj == 0) || static_cast<double>(di * di + dj * dj) * c * c > reach * reach) continue;
          const double other = smooth(row + di, column + dj);
          // Of equal cells the earlier in row order wins, so a flat crown gives one top instead of
          // one for each of its cells.
          if (other > top || (other == top && (di < 0 || (di == 0 && dj < 0)))) {
            is_top = false;
            break;
          }
        }
      }
      if (!is_top) continue;

      static constexpr int kDirections[8][2]{{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
      double lengths = 0;
      // Each walk ends where the crown drops below 40% of its top, or where a step climbs by more
      // than a metre, which is taken as the start of a neighbour.
      for (const auto& [dc, dr] : kDirections) {
        double previous = top;
        std::ptrdiff_t steps = 0;
        for (std::ptrdiff_t k = 1; k <= walk_steps; ++k) {
          const double next = smooth(row + k * dr, column + k * dc);
          if (next < 0.4 * top || next > previous + 1 || row + k * dr < 0 || column + k * dc < 0 ||
              row + k * dr >= static_cast<std::ptrdiff_t>(height) ||
              column + k * dc >= static_cast<std::ptrdiff_t>(width)) {
            break;
          }
          previous = next;
          steps = k;
        }
        lengths += static_cast<double>(steps) * c * (dc != 0 && dr != 0 ? std::sqrt(2.0) : 1.0);
      }
      // The mean of the eight walks plus half a cell, as a walk ends at a cell centre. With 1 m
      // cells, four straight walks of 3 steps and four diagonal ones of 2 sum to about 23.3, so
      // the radius is about 3.4 m.
      const double radius = std::clamp(walk_steps == 0 ? c / 2 : lengths / 8 + c / 2, 1.0, 12.0);

      // Smoothing flattens a peak, so the stored height comes from the unsmoothed cells around it:
      // 12 m amid eight cells of 9 m has a mean of 9.3 but is stored as 12.
      double highest = top;
      const auto [first_rr, last_rr] = offsets_inside(row, static_cast<std::ptrdiff_t>(r), height);
      const auto [first_cc, last_cc] = offsets_inside(column, static_cast<std::ptrdiff_t>(r), width);
      for (std::ptrdiff_t rr = row + first_rr; rr <= row + last_rr; ++rr) {
        for (std::ptrdiff_t cc = column + first_cc; cc <= column + last_cc; ++cc) {
          highest =
              std::max(highest, std::max(h[static_cast<std::size_t>(rr) * width + static_cast<std::size_t>(cc)], 0.0));
        }
      }
      const Vec2 centre = cell_centre(surface, static_cast<std::size_t>(column), static_cast<std::size_t>(row));
      tops.push_back({centre.x, centre.y, highest, radius, false});
    }
  }
  // Must come before the thinning, which lets earlier trees win and stops at the cap. Equal
  // heights stay in row order.
  std::ranges::stable_sort(tops, std::ranges::greater{}, &CanopyTree::height);

  std::vector<CanopyTree> kept;
  for (const CanopyTree& tree : tops) {
    if (kept.size() == kMaxTrees) break;
    // The distance depends on both crowns: beside a kept crown of 4 m, a candidate of 3 m needs
    // 0.9 * max(4, 3.5) = 3.6 m.
    const bool crowded = std::ranges::any_of(kept, [&](const CanopyTree& other) {
      return std::hypot(tree.x - other.x, tree.y - other.y) <
             0.9 * std::max(other.crown_radius, 0.5 * tree.crown_radius + 2);
    });
    if (!crowded) kept.push_back(tree);
  }
  return kept;
}

}  // namespace qm::geo
