#include "geo/sun_estimate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "base/parallel.h"
#include "geo/answer.h"
#include "geom/polygon.h"

namespace qm::geo {
namespace {

constexpr std::size_t kMaxRasterCells = 4'000'000;

/// Shadow and open counts in cells of half a metre over the photo.
struct ShadowRaster {
  std::size_t columns = 0;
  std::size_t rows = 0;
  std::vector<double> index;  ///< From −1 (no shadow) to 1 (all shadow); NaN with fewer than 4 samples.
};

struct RoofPoint {
  double x, y, z;
};

std::optional<ShadowRaster> shadow_raster(const PhotoShadowMask& mask) {
  const double width = mask.max.x - mask.min.x, height = mask.max.y - mask.min.y;
  const double columns = std::ceil(2 * width), rows = std::ceil(2 * height);
  if (!(columns * rows >= 1 && columns * rows <= kMaxRasterCells)) return std::nullopt;
  ShadowRaster raster{static_cast<std::size_t>(columns), static_cast<std::size_t>(rows), {}};
  std::vector<std::uint32_t> count(raster.columns * raster.rows, 0), shadow(count.size(), 0);
  const double step = std::max(std::min(mask.pixel_size.x, mask.pixel_size.y), 0.02);
  const std::size_t sample_rows = static_cast<std::size_t>(height / step);
  const std::size_t sample_columns = static_cast<std::size_t>(width / step);
  for (std::size_t l = 0; l < sample_rows; ++l) {
    const double down = (static_cast<double>(l) + 0.5) * step;
    const std::size_t pixel_row = static_cast<std::size_t>(down / mask.pixel_size.y);
    const std::size_t cell_row = static_cast<std::size_t>(2 * down);
    if (pixel_row >= mask.height || cell_row >= raster.rows) continue;
    for (std::size_t m = 0; m < sample_columns; ++m) {
      const double right = (static_cast<double>(m) + 0.5) * step;
      const std::size_t pixel_column = static_cast<std::size_t>(right / mask.pixel_size.x);
      const std::size_t cell_column = static_cast<std::size_t>(2 * right);
      if (pixel_column >= mask.width || cell_column >= raster.columns) continue;
      const PhotoCell cell = mask.cells[pixel_row * mask.width + pixel_column];
      if (cell == PhotoCell::Building) continue;
      const std::size_t at = cell_row * raster.columns + cell_column;
      ++count[at];
      if (cell == PhotoCell::Shadow) ++shadow[at];
    }
  }
  raster.index.resize(count.size());
  for (std::size_t i = 0; i < count.size(); ++i) {
    raster.index[i] = count[i] < 4 ? NAN : 2.0 * shadow[i] / count[i] - 1;
  }
  return raster;
}

/// The raised points of a building's roof on a lattice of half a metre, or none when too few of them are raised.
std::optional<std::vector<RoofPoint>> roof_points(const BuildingFootprint& building, double building_height,
                                                  const HeightGrid& surface, const HeightGrid& terrain) {
  Vec2 low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
  for (const Vec2 p : building.outline) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  std::vector<RoofPoint> points;
  for (int j = 0;; ++j) {
    const double y = low.y + 0.25 + 0.5 * j;
    if (!(y < high.y)) break;
    for (int i = 0;; ++i) {
      const double x = low.x + 0.25 + 0.5 * i;
      if (!(x < high.x)) break;
      if (!ring_contains(building.outline, {x, y})) continue;
      const double column = std::floor((x - surface.left) / surface.cell_x);
      const double row = std::floor((surface.top - y) / surface.cell_y);
      double raised = NAN;
      if (column >= 0 && row >= 0 && column < static_cast<double>(surface.width) &&
          row < static_cast<double>(surface.height)) {
        raised = surface.heights[static_cast<std::size_t>(row) * surface.width + static_cast<std::size_t>(column)];
      }
      const double d = raised - height_at(terrain, {x, y});
      if (std::isfinite(d) && d > 1) points.push_back({x, y, std::min(d, 1.2 * building_height)});
    }
  }
  const double area = std::abs(polygon_area_2d(building.outline));
  if (static_cast<double>(points.size()) < 0.6 * std::max(4 * area, 1.0)) return std::nullopt;
  return points;
}

struct Score {
  double sum = 0;
  std::uint64_t cells = 0;
};

struct Candidate {
  double bearing;
  double ratio;
};

/// Which cells of the raster have counted for each candidate of a bearing.
class CellMarks {
 public:
  CellMarks(std::size_t candidates, std::size_t cells) : words_((cells + 63) / 64), bits_(candidates * words_, 0) {}

  /// Marks the cell for the candidate; false when it was marked already.
  bool mark(std::size_t candidate, std::size_t cell) {
    std::uint64_t& word = bits_[candidate * words_ + cell / 64];
    const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
    if (word & bit) return false;
    word |= bit;
    return true;
  }

 private:
  std::size_t words_;
  std::vector<std::uint64_t> bits_;
};

/// Scores the candidate suns of one bearing, whose ratios rise, in a single walk of every roof point's shadow.
///
/// A candidate's score is the shadow index summed over the raster cells that its roofs' cast shadows cross, each cell
/// once: for every roof point in order, the points at 0.5 m, 1 m, … up to its shadow's length z · ratio. A longer
/// shadow walks on where a shorter one stops, so one walk serves all the bearing's candidates, each step counting for
/// those whose shadow reaches it. Every candidate still sees its cells in the order of its own walk, and so sums them
/// exactly as a walk of its own would.
void score_bearing(const std::vector<RoofPoint>& points, const ShadowRaster& raster, const PhotoShadowMask& mask,
                   double bearing_degrees, std::span<const double> ratios, std::span<Score> scores) {
  const double bearing = bearing_degrees * std::numbers::pi / 180;
  const Vec2 direction{std::sin(bearing), std::cos(bearing)};
  CellMarks marks(ratios.size(), raster.index.size());
  std::vector<double> lengths(ratios.size());
  for (const RoofPoint& point : points) {
    for (std::size_t r = 0; r < ratios.size(); ++r) lengths[r] = point.z * ratios[r];
    std::size_t first = 0;  // The shortest shadow that reaches this far.
    for (int k = 1;; ++k) {
      const double distance = 0.5 * k;
      while (first < ratios.size() && !(distance <= lengths[first])) ++first;
      if (first == ratios.size()) break;
      const double x = point.x + direction.x * distance, y = point.y + direction.y * distance;
      if (x < mask.min.x || y < mask.min.y || x >= mask.max.x || y >= mask.max.y) break;
      const double row = std::floor(2 * (mask.max.y - y)), column = std::floor(2 * (x - mask.min.x));
      if (row < 0 || column < 0 || row >= static_cast<double>(raster.rows) ||
          column >= static_cast<double>(raster.columns)) {
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(row) * raster.columns + static_cast<std::size_t>(column);
      const double index = raster.index[at];
      if (std::isnan(index)) continue;
      for (std::size_t r = first; r < ratios.size(); ++r) {
        if (!marks.mark(r, at)) continue;
        scores[r].sum += index;
        ++scores[r].cells;
      }
    }
  }
}

/// Candidate suns: every bearing with every ratio, bearings in the outer loop.
struct CandidateGrid {
  std::vector<double> bearings;
  std::vector<double> ratios;  ///< Rising.

  Candidate at(std::size_t i) const { return {bearings[i / ratios.size()], ratios[i % ratios.size()]}; }
  std::size_t size() const { return bearings.size() * ratios.size(); }
};

/// Scores every candidate, a bearing on each core; the scores do not depend on how the bearings are shared out.
std::vector<Score> score_all(const CandidateGrid& grid, const std::vector<RoofPoint>& points,
                             const ShadowRaster& raster, const PhotoShadowMask& mask) {
  std::vector<Score> scores(grid.size());
  parallel_for(grid.bearings.size(), [&](std::size_t b) {
    const std::span<Score> row(scores.data() + b * grid.ratios.size(), grid.ratios.size());
    score_bearing(points, raster, mask, grid.bearings[b], grid.ratios, row);
  });
  return scores;
}

/// The first candidate with the highest score, or `incumbent` where none beats it.
std::pair<Candidate, Score> best_candidate(const CandidateGrid& grid, const std::vector<Score>& scores,
                                           std::optional<std::pair<Candidate, Score>> incumbent) {
  for (std::size_t i = 0; i < grid.size(); ++i) {
    if (!incumbent || scores[i].sum > incumbent->second.sum) incumbent = {grid.at(i), scores[i]};
  }
  return *incumbent;
}

}  // namespace

std::optional<double> building_height(const BuildingFootprint& building, const HeightGrid& surface,
                                      const HeightGrid& terrain) {
  const auto block = grid_window(surface, building.outline, 0);
  if (!block) return std::nullopt;
  std::vector<double> values;
  for (std::size_t row = block->first_row; row <= block->last_row; ++row) {
    for (std::size_t column = block->first_column; column <= block->last_column; ++column) {
      const Vec2 centre = cell_centre(surface, column, row);
      if (!ring_contains(building.outline, centre)) continue;
      const std::size_t at = row * surface.width + column;
      const double d = (at < surface.heights.size() ? surface.heights[at] : NAN) - height_at(terrain, centre);
      if (std::isfinite(d)) values.push_back(d);
    }
  }
  if (!values.empty()) {
    std::ranges::sort(values);
    const double p90 = values[static_cast<std::size_t>(std::round(static_cast<double>(values.size() - 1) * 0.9))];
    return std::clamp(p90, 1.5, 150.0);
  }
  const Vec2 centre = vertex_mean(building.outline);
  const double h = height_at(surface, centre) - height_at(terrain, centre);
  if (!std::isfinite(h)) return std::nullopt;
  return std::clamp(h, 1.5, 150.0);
}

std::optional<SunEstimate> sun_from_shadows(const PhotoShadowMask& mask, const HeightGrid& surface,
                                            const HeightGrid& terrain,
                                            const std::vector<BuildingFootprint>& buildings) {
  if (mask.width == 0 || mask.height == 0 || !(mask.pixel_size.x > 0) || !(mask.pixel_size.y > 0)) return std::nullopt;
  const auto raster = shadow_raster(mask);
  if (!raster) return std::nullopt;

  std::vector<RoofPoint> points;
  std::uint64_t used = 0;
  for (const BuildingFootprint& building : buildings) {
    if (building.outline.empty()) continue;
    const auto height = building_height(building, surface, terrain);
    if (!height || *height < 2.5) continue;
    const bool inside_photo = std::ranges::all_of(building.outline, [&](Vec2 p) {
      return p.x >= mask.min.x && p.x <= mask.max.x && p.y >= mask.min.y && p.y <= mask.max.y;
    });
    if (!inside_photo) continue;
    auto roof = roof_points(building, *height, surface, terrain);
    if (!roof) continue;
    points.insert(points.end(), roof->begin(), roof->end());
    ++used;
  }
  if (used < 2) return std::nullopt;

  CandidateGrid coarse;
  for (int a = 0; a < 120; ++a) coarse.bearings.push_back(3.0 * a);
  for (int k = 0; k < 29; ++k) coarse.ratios.push_back(0.2 + 0.1 * k);
  const auto start = best_candidate(coarse, score_all(coarse, points, *raster, mask), std::nullopt);
  CandidateGrid fine;
  for (int j = -12; j <= 12; ++j) fine.bearings.push_back(start.first.bearing + 0.25 * j);
  for (int i = -10; i <= 10; ++i) {
    const double ratio = start.first.ratio + 0.01 * i;
    if (ratio > 0.05) fine.ratios.push_back(ratio);
  }
  const auto [chosen, score] = best_candidate(fine, score_all(fine, points, *raster, mask), start);
  const double agreement = score.cells == 0 ? 0 : (score.sum / static_cast<double>(score.cells) + 1) / 2;
  if (agreement < 0.6) return std::nullopt;
  const double bearing = chosen.bearing * std::numbers::pi / 180;
  return SunEstimate{{std::sin(bearing), std::cos(bearing)}, chosen.ratio, used, agreement};
}

}  // namespace qm::geo
