/*
 * Searches a raster of the site for places to put things: rectangles for features and lawns, cells
 * for trees, and routes for paths. Cells are numbered row by row, k = row * cols + column, and the
 * layers of `WorkGrid` share that index. `block_cells` takes cells out of `free`, and the searches
 * that follow then avoid them, so the order of placing matters. `find_spot` scores windows through
 * summed-area tables, `choose_lawn` grows rectangles from column heights, and `grid_path` runs
 * Dijkstra's algorithm with the direction of travel as part of its state. `EdgeDistance` stands
 * apart from the raster and answers distance queries in metres.
 */
#include "engine/cmd/design/plan_grid.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <queue>

#include "engine/cmd/design/palette.h"
#include "geom/outline_boolean.h"
#include "geom/segment.h"

namespace qm::design {
namespace {

/// Up to this many edges, a distance tries them all rather than walking buckets.
constexpr std::size_t kFewEdges = 32;
/// A route search gives up after this many entries leave its queue.
constexpr std::size_t kMaxPathPops = 4'000'000;

/// floor or ceil of a cell coordinate, held to 0 and above.
std::size_t cell_index(double value) {
  // The negated test sends NaN to 0 as well. The upper cap avoids an undefined cast and leaves
  // room for callers to add 1 without wrapping.
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::size_t>::max() / 2)) {
    return std::numeric_limits<std::size_t>::max() / 2;
  }
  return static_cast<std::size_t>(value);
}

// Lets a layer be empty or shorter than the grid: cells it does not cover read as the fallback.
template <class T>
T at_or(std::span<const T> values, std::size_t k, T fallback) {
  return k < values.size() ? values[k] : fallback;
}

/// Summed-area table over the grid: entry (c, r) holds the sum over columns below c and rows below r.
class SummedArea {
 public:
  SummedArea(std::size_t cols, std::size_t rows) : cols_(cols), sums_((cols + 1) * (rows + 1), 0.0) {}
  // Entry (c + 1, r + 1) is the running sum of its own row plus the entry above, so rows must be
  // filled from the top. Row 0 and column 0 stay zero, which spares `sum` any border cases.
  void fill(std::size_t rows, FunctionRef<double(std::size_t)> value) {
    for (std::size_t r = 0; r < rows; ++r) {
      double row_sum = 0;
      for (std::size_t c = 0; c < cols_; ++c) {
        row_sum += value(r * cols_ + c);
        at(c + 1, r + 1) = at(c + 1, r) + row_sum;
      }
    }
  }
  // Takes the sum of a window from its four corners, whatever its size; the corner at (c, r) is
  // added back because both subtractions removed it. The window must lie inside the grid, as
  // nothing is checked here.
  double sum(std::size_t c, std::size_t r, std::size_t w, std::size_t h) const {
    return at(c + w, r + h) - at(c, r + h) - at(c + w, r) + at(c, r);
  }

 private:
  double& at(std::size_t c, std::size_t r) { return sums_[r * (cols_ + 1) + c]; }
  double at(std::size_t c, std::size_t r) const { return sums_[r * (cols_ + 1) + c]; }
  std::size_t cols_;
  std::vector<double> sums_;
};

// Rounds up so that the cells cover at least the length asked for: 2.3 m at 0.5 m cells gives 5. A
// length that is zero, negative or NaN gives 0, and a huge one the maximum, both of which
// `find_spot` rejects.
std::size_t cells_for(double metres, double cell) {
  const double n = std::ceil(metres / cell);
  if (!(n > 0)) return 0;
  if (n >= 1e18) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(n);
}

}  // namespace

std::vector<std::size_t> cells_in_shapes(const WorkGrid& grid, std::span<const Shape> shapes) {
  return grid_cells_in(grid.site->grid, shapes);
}

// Files each edge, those of holes and the closing ones included, under the buckets its bounding
// box touches. An edge can therefore be met more than once in a walk, which changes neither a
// minimum nor a threshold test. Without bounds there are no edges, and the distance is infinite.
EdgeDistance::EdgeDistance(std::span<const Shape> shapes, double bucket) : bucket_(bucket) {
  const auto box = outline_bounds(shapes);
  if (!box) return;
  origin_ = box->min;
  for (const Shape& shape : shapes)
    for (const Ring& ring : shape)
      for (std::size_t i = 0; i < ring.size(); ++i) edges_.push_back({ring[i], ring[(i + 1) % ring.size()]});
  const auto span = [&](double extent) {
    // At most 4096 buckets a side; edges beyond that land in the last column or row.
    return std::min<std::size_t>(cell_index(std::floor(extent / bucket_)) + 1, 4096);
  };
  cols_ = span(box->max.x - box->min.x);
  rows_ = span(box->max.y - box->min.y);
  buckets_.resize(cols_ * rows_);
  const auto column = [&](double x) { return std::min(cell_index(std::floor((x - origin_.x) / bucket_)), cols_ - 1); };
  const auto row = [&](double y) { return std::min(cell_index(std::floor((y - origin_.y) / bucket_)), rows_ - 1); };
  for (std::size_t e = 0; e < edges_.size(); ++e) {
    const Edge& edge = edges_[e];
    for (std::size_t r = row(std::min(edge.a.y, edge.b.y)); r <= row(std::max(edge.a.y, edge.b.y)); ++r)
      for (std::size_t c = column(std::min(edge.a.x, edge.b.x)); c <= column(std::max(edge.a.x, edge.b.x)); ++c)
        buckets_[r * cols_ + c].push_back(static_cast<std::uint32_t>(e));
  }
}

// The point's bucket is held to the grid, so a point outside starts from the nearest border
// bucket. After ring k, an untried edge is at least k buckets away, not k + 1, because the point
// may lie right at the border of its own bucket: with 2 m buckets, ring 1 guarantees 2 m. On the
// short path for few edges `enough` is not asked, so callers may not depend on it being called.
template <class Visit, class Enough>
void EdgeDistance::walk(Vec2 point, Visit visit, Enough enough) const {
  if (edges_.size() <= kFewEdges) {
    // Fewer edges than the buckets' walk costs: a building's outline, say.
    for (const Edge& edge : edges_)
      if (visit(point_segment_distance_2d(point, edge.a, edge.b))) return;
    return;
  }
  const auto place = [&](double v, double o, std::size_t n) {
    const double f = std::floor((v - o) / bucket_);
    return f <= 0 ? std::ptrdiff_t{0}
                  : std::min(static_cast<std::ptrdiff_t>(n) - 1, static_cast<std::ptrdiff_t>(std::min(f, 1e9)));
  };
  const std::ptrdiff_t pc = place(point.x, origin_.x, cols_), pr = place(point.y, origin_.y, rows_);
  // Enough rings to reach every bucket even when the walk starts in a corner.
  const auto n = static_cast<std::ptrdiff_t>(std::max(cols_, rows_));
  const auto rows = static_cast<std::ptrdiff_t>(rows_), cols = static_cast<std::ptrdiff_t>(cols_);
  const auto try_bucket = [&](std::ptrdiff_t r, std::ptrdiff_t c) {
    if (r < 0 || r >= rows || c < 0 || c >= cols) return false;
    for (const std::uint32_t e : buckets_[static_cast<std::size_t>(r) * cols_ + static_cast<std::size_t>(c)])
      if (visit(point_segment_distance_2d(point, edges_[e].a, edges_[e].b))) return true;
    return false;
  };
  for (std::ptrdiff_t ring = 0; ring <= n; ++ring) {
    // The buckets of this ring only: its top and bottom rows whole, its sides between them.
    for (std::ptrdiff_t c = pc - ring; c <= pc + ring; ++c) {
      if (try_bucket(pr - ring, c) || (ring > 0 && try_bucket(pr + ring, c))) return;
    }
    for (std::ptrdiff_t r = pr - ring + 1; r <= pr + ring - 1; ++r) {
      if (try_bucket(r, pc - ring) || try_bucket(r, pc + ring)) return;
    }
    // Every edge not yet tried lies only in buckets beyond the rings searched, so at least this far away.
    if (enough(static_cast<double>(ring) * bucket_)) return;
  }
}

// Visits without stopping early, since a later edge in the same ring may be nearer; only the bound
// on untried edges ends the walk.
double EdgeDistance::operator()(Vec2 point) const {
  double nearest = kInfinity;
  walk(
      point,
      [&](double d) {
        nearest = std::min(nearest, d);
        return false;
      },
      [&](double untried) { return nearest <= untried; });
  return nearest;
}

// Stops at the first edge within reach, so the last value written to `near` is the answer. An edge
// exactly at `distance` counts as near, hence the strict comparison for the untried ones. With 2 m
// buckets and a distance of 3, the walk ends after ring 2, where the bound is 4.
bool EdgeDistance::beyond(Vec2 point, double distance) const {
  bool near = false;
  walk(
      point,
      [&](double d) {
        near = d <= distance;
        return near;
      },
      [&](double untried) { return untried > distance; });
  return !near;
}

void block_cells(WorkGrid& grid, std::span<const Shape> shapes, double margin) {
  const std::vector<Shape> grown =
      margin > 0 ? outline_offset(shapes, margin) : std::vector<Shape>(shapes.begin(), shapes.end());
  for (const std::size_t k : cells_in_shapes(grid, grown))
    if (k < grid.free.size()) grid.free[k] = 0;
}

std::vector<std::size_t> boundary_cells(std::span<const std::uint8_t> free, std::size_t cols, std::size_t rows) {
  std::vector<std::size_t> cells;
  if (cols == 0) return cells;
  for (std::size_t i = 0; i < free.size(); ++i) {
    if (free[i] != 1 || i < cols || i % cols == 0 || i % cols == cols - 1 || i / cols + 1 == rows) cells.push_back(i);
  }
  return cells;
}

// A breadth-first flood through the four side neighbours, without diagonals. As each move costs
// the same `step`, the first arrival at a cell is the shortest, and the comparison in `visit`
// turns away later ones. Seeds get 0 even when they are not passable, so a flood can start from
// blocked cells.
std::vector<double> distance_field(std::size_t cols, std::size_t rows, std::span<const std::uint8_t> passable,
                                   std::span<const std::size_t> seeds, double step) {
  const std::size_t n = cols * rows;
  std::vector<double> distance(n, kInfinity);
  std::deque<std::size_t> queue;
  for (const std::size_t s : seeds) {
    if (s >= n) continue;
    distance[s] = 0;
    queue.push_back(s);
  }
  while (!queue.empty()) {
    const std::size_t h = queue.front();
    queue.pop_front();
    const double next = distance[h] + step;
    const auto visit = [&](std::size_t p) {
      if (p < passable.size() && passable[p] != 0 && next < distance[p]) {
        distance[p] = next;
        queue.push_back(p);
      }
    };
    // The column tests keep a move from wrapping round into the neighbouring row.
    if (h % cols != 0) visit(h - 1);
    if (h % cols != cols - 1) visit(h + 1);
    if (h >= cols) visit(h - cols);
    if (h / cols + 1 < rows) visit(h + cols);
  }
  return distance;
}

std::vector<Shape> cell_rect(std::size_t col, std::size_t row, std::size_t width, std::size_t height, Vec2 origin,
                             double cell) {
  const double x0 = origin.x + static_cast<double>(col) * cell;
  const double y0 = origin.y + static_cast<double>(row) * cell;
  const double x1 = x0 + static_cast<double>(width) * cell;
  const double y1 = y0 + static_cast<double>(height) * cell;
  return {Shape{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}};
}

// Tries every position of the rectangle in both orientations, each in constant time through the
// four tables. `score` is asked for each cell, blocked ones too, and must be finite: one infinity
// in a table turns the corner differences of other windows into NaN.
std::optional<Spot> find_spot(const WorkGrid& grid, CellScore score, bool allow_front, std::uint64_t seed, double width,
                              double depth, double weight, std::uint64_t salt) {
  const std::size_t cols = grid.cols, rows = grid.rows;
  if (cols == 0 || rows == 0) return std::nullopt;
  const auto usable = [&](std::size_t k) {
    return at_or<std::uint8_t>(grid.free, k, 0) == 1 && (allow_front || at_or<std::uint8_t>(grid.front, k, 0) == 0);
  };
  SummedArea count(cols, rows), scores(cols, rows), heights(cols, rows), squares(cols, rows);
  count.fill(rows, [&](std::size_t k) { return usable(k) ? 1.0 : 0.0; });
  scores.fill(rows, [&](std::size_t k) { return score(k); });
  heights.fill(rows, [&](std::size_t k) { return at_or<double>(grid.relative_height, k, 0); });
  squares.fill(rows, [&](std::size_t k) {
    const double h = at_or<double>(grid.relative_height, k, 0);
    return h * h;
  });

  std::optional<Spot> best;
  std::size_t best_c = 0, best_r = 0, best_w = 0, best_h = 0;
  const std::size_t passes[2][2]{{cells_for(width, grid.cell), cells_for(depth, grid.cell)},
                                 {cells_for(depth, grid.cell), cells_for(width, grid.cell)}};
  for (const auto& [w, d] : passes) {
    if (w < 1 || w > cols || d < 1 || d > rows) continue;
    const double n = static_cast<double>(w) * static_cast<double>(d);
    for (std::size_t r = 0; r + d <= rows; ++r)
      for (std::size_t c = 0; c + w <= cols; ++c) {
        // The window qualifies only if all its n cells are usable; half a cell of slack absorbs
        // rounding.
        if (count.sum(c, r, w, d) < n - 0.5) continue;
        const double mean = scores.sum(c, r, w, d) / n;
        const double m = heights.sum(c, r, w, d) / n;
        // Variance as the mean of squares less the square of the mean; rounding can push a level
        // window slightly below 0, which the square root would turn into NaN.
        const double var = std::max(squares.sum(c, r, w, d) / n - m * m, 0.0);
        // The hash depends only on the corner cell, salt and seed, so the variation it adds is the
        // same on each run.
        const std::uint64_t key = ((r * cols + c) * kCellMix) ^ (salt * kGolden) ^ seed;
        const double value = mean - 4 * weight * std::sqrt(var) + 0.15 * unit_hash(key);
        if (!best || value > best->value) {
          best = Spot{{}, value};
          best_c = c, best_r = r, best_w = w, best_h = d;
        }
      }
  }
  if (best) best->shapes = cell_rect(best_c, best_r, best_w, best_h, grid.site->grid.origin, grid.cell);
  return best;
}

double sun_score(const WorkGrid& grid, std::size_t k) { return grid.site->grid.sun(k) / 12; }

// Weighs the layers of one cell by kind; the values are comparable within a kind, not between
// kinds. A seat gains with distance from the terrace, a barbecue loses ten times as fast, and a
// pond or fire pit peaks at 6 m or 7 m.
double feature_score(const WorkGrid& grid, ElementKind kind, std::size_t k, double built_distance) {
  const double s = grid.site->grid.sun(k);
  const double f = s / 12;
  const double td = at_or<double>(grid.terrace_distance, k, kInfinity);
  // A cell that the terrace distance does not reach counts as 50 m away, which keeps the score
  // finite for the tables in `find_spot`.
  const double b = std::isfinite(td) ? td : 50;
  const double sh = at_or<double>(grid.shade, k, 0);
  const double ed = at_or<double>(grid.edge_distance, k, 0);
  const double rl = at_or<double>(grid.relative_height, k, 0);
  const double l = static_cast<double>(grid.rows) * grid.cell;
  using enum ElementKind;
  switch (kind) {
    case Seat: return 2 * f + 0.04 * b;
    case Kitchen:
    case RaisedBed:
    case Greenhouse: return 3 * f - 3 * sh - 0.04 * b;
    // Best at a sun value of 5.5 and on low ground. Closer than 3 m to a building it loses 0.6 a
    // metre: at 1 m that is 1.2.
    case Pond:
      return -0.2 * std::abs(s - 5.5) - 0.5 * sh - 0.05 * std::abs(b - 6) - 0.5 * rl -
             0.6 * std::max(3 - built_distance, 0.0);
    case Pool:
    case SwimmingPond: return 3 * f - 3 * sh - 0.05 * std::abs(b - 6);
    // The terrace distance is measured against the grid's extent in rows, so the pull to the far
    // end is alike on small and large sites.
    case Shed:
    case Compost: return 1.5 * b / std::max(l, 1.0) - 0.4 * ed - 0.5 * f;
    case Play: return 0.5 * f - 0.06 * b;
    case Barbecue: return -0.4 * b;
    case FirePit: return 0.3 * f - 0.1 * std::abs(b - 7);
    default: return 0;
  }
}

std::vector<std::pair<std::size_t, double>> tree_spot_score(std::span<const Shape> area, const DesignSite& site,
                                                            std::size_t begin, std::size_t end,
                                                            std::optional<Vec2> keep_away, std::uint64_t seed,
                                                            std::span<const double> penalty) {
  std::vector<std::pair<std::size_t, double>> out;
  const auto box = outline_bounds(area);
  if (!box) return out;
  // Starting from the next even index makes split ranges agree with one whole run: 0 to 5 gives 0,
  // 2, 4 and 5 to 10 gives 6, 8.
  for (std::size_t i = begin + (begin % 2); i < end; i += 2) {
    const Vec2 c = site.grid.centre(i);
    if (c.x < box->min.x || c.x > box->max.x || c.y < box->min.y || c.y > box->max.y) continue;
    if (!outline_contains(area, c)) continue;
    double score = site.grid.sun(i);
    // The loss of 20 is taken once, however many crowns the cell is near.
    for (const DesignTree& tree : site.trees)
      if (distance(c, tree.at) < tree.crown + 3) {
        score -= 20;
        break;
      }
    if (keep_away && distance(c, *keep_away) < 6) score -= 10;
    score += 2 * unit_hash((i * kCellMix) ^ seed ^ 0x850d3ff45bd6b82fULL);
    score -= 0.3 * at_or<double>(penalty, i, 0);
    out.emplace_back(i, score);
  }
  return out;
}

// Narrows `grid.free` to the open cells of `shapes` while it works, then places one rectangle per
// round and blocks it so that the next round looks elsewhere. `free` must cover the whole grid, as
// it is read by index without a fallback.
std::vector<Shape> choose_lawn(WorkGrid& grid, std::span<const Shape> shapes, std::size_t count, double target,
                               double minimum) {
  const std::vector<std::uint8_t> remembered = grid.free;
  std::vector<std::uint8_t> allowed(grid.free.size(), 0);
  for (const std::size_t k : cells_in_shapes(grid, shapes))
    if (k < allowed.size() && grid.free[k] == 1) allowed[k] = 1;
  grid.free = allowed;

  const double n = std::max(target / (grid.cell * grid.cell), 1.0);
  const double n_max = 1.05 * n;
  const std::size_t cols = grid.cols, rows = grid.rows;
  std::vector<Shape> result;
  bool accepted_any = false;
  for (std::size_t repeat = 0; repeat < count && cols > 0; ++repeat) {
    std::vector<std::size_t> heights(cols, 0);
    bool found = false;
    double best_score = 0;
    std::size_t bx = 0, by = 0, bw = 0, bh = 0;
    for (std::size_t y = 0; y < rows; ++y) {
      for (std::size_t c = 0; c < cols; ++c) {
        const std::size_t k = y * cols + c;
        const bool open = grid.free[k] == 1 && at_or<std::uint8_t>(grid.front, k, 0) == 0;
        // Each entry counts the open cells in a column that end at row y; a closed cell resets it.
        heights[c] = open ? heights[c] + 1 : 0;
      }
      // Grows a rectangle rightwards from x with its bottom on row y; `hmin`, the lowest column so
      // far, caps its height, and a closed column ends the growth.
      for (std::size_t x = 0; x < cols; ++x) {
        std::size_t hmin = std::numeric_limits<std::size_t>::max();
        for (std::size_t w = 1; x + w <= cols && heights[x + w - 1] > 0; ++w) {
          hmin = std::min(hmin, heights[x + w - 1]);
          const double wd = static_cast<double>(w);
          // The height that comes nearest the target from below, but at least 1. For 30 m² at 0.5
          // m cells n is 120: width 10 gives height 12, while width 130 gives height 1 and 130
          // cells, over the limit of 126.
          std::size_t h = std::max<std::size_t>(static_cast<std::size_t>(std::floor(n / wd)), 1);
          h = std::min(h, hmin);
          const double cells = wd * static_cast<double>(h);
          if (cells > n_max) continue;
          const double hd = static_cast<double>(h);
          const double ratio = std::min(std::max(wd, hd) / std::max(std::min(wd, hd), 1.0), 6.0);
          const std::size_t row = y + 1 - h + h / 2;
          const std::size_t col = x + w / 2;
          const double td = at_or<double>(grid.terrace_distance, row * cols + col, kInfinity);
          const double v = std::isfinite(td) ? 0.5 * td : 25;
          // Long shapes are marked down: 10 by 12 cells scores 120 / sqrt(1.2), about 109.5,
          // before half the terrace distance at its middle cell is taken off.
          const double score = cells / std::sqrt(ratio) - v;
          if (!found || score > best_score) {
            found = true;
            best_score = score;
            bx = x, by = y + 1 - h, bw = w, bh = h;
          }
        }
      }
    }
    if (!found) break;
    std::vector<Shape> rect = cell_rect(bx, by, bw, bh, grid.site->grid.origin, grid.cell);
    // The first rectangle is accepted at any size; `minimum` ends the search only for later ones.
    if (outline_area(rect.front()) < minimum && accepted_any) break;
    accepted_any = true;
    block_cells(grid, rect, 0);
    result = outline_boolean(result, rect, OutlineRule::Union);
  }
  // Both breaks above lead here, so the caller's free cells come back on each way out; an early
  // return added in between would lose them.
  grid.free = remembered;
  return result;
}

// Has five states per cell: 0 to 3 for the direction it was entered by, 4 for a start. The turn
// penalty depends on that direction, so a single best cost per cell would not do; cell 7 entered
// by a step to the right is state 7 * 5 + 1 = 36. The first goal taken from the queue is the
// cheapest provided no step cost is negative. Starts are not tested for being enterable.
std::optional<Line> grid_path(const WorkGrid& grid, std::span<const std::size_t> starts,
                              std::span<const std::uint8_t> goals, double turn_penalty, const PathCosts& costs) {
  const std::size_t cols = grid.cols, n = grid.size();
  if (n == 0) return std::nullopt;
  const SiteGrid& site = grid.site->grid;
  std::vector<double> best(n * 5, kInfinity);
  std::vector<std::uint32_t> previous(n * 5, std::numeric_limits<std::uint32_t>::max());
  using Entry = std::pair<double, std::size_t>;  // cost, state
  // Costs start at +0, a sum whose first term is not -0 is not -0 either, and a NaN fails `c < best[s]`: so no cost
  // in the queue is NaN or -0, and plain comparisons order them as the total order of doubles does.
  const auto later = [](const Entry& a, const Entry& b) {
    // Among equal costs the lowest state leaves first, which settles ties between equally cheap
    // routes the same way each time.
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(later)> queue(later);
  for (const std::size_t s : starts) {
    if (s >= n) continue;
    best[s * 5 + 4] = 0;
    queue.push({0.0, s * 5 + 4});
  }
  const auto enterable = [&](std::size_t k) {
    return site.garden_cell(k) && at_or<std::uint8_t>(costs.excluded, k, 0) == 0;
  };
  std::size_t pops = 0;
  while (!queue.empty()) {
    if (pops >= kMaxPathPops) return std::nullopt;
    const auto [cost, state] = queue.top();
    queue.pop();
    ++pops;
    // A state is queued again whenever it gets cheaper; this skips its outdated entries.
    if (cost > best[state]) continue;
    const std::size_t cell = state / 5;
    const std::size_t dir = state % 5;
    if (at_or<std::uint8_t>(goals, cell, 0) == 1) {
      std::vector<std::size_t> cells;
      std::size_t at = state;
      for (std::size_t guard = 0; guard <= n; ++guard) {
        cells.push_back(at / 5);
        if (at % 5 == 4 || previous[at] == std::numeric_limits<std::uint32_t>::max()) break;
        at = previous[at];
      }
      std::ranges::reverse(cells);
      Line line;
      for (const std::size_t k : cells) {
        const Vec2 p = grid.centre(k);
        // When the last two points and the new one lie on a line, the cross product is near 0 and
        // the middle one is dropped, leaving only the corners.
        if (line.size() >= 2) {
          const Vec2 a = line[line.size() - 2], b = line.back();
          if (std::abs((p.y - b.y) * (b.x - a.x) - (p.x - b.x) * (b.y - a.y)) < 1e-9) line.pop_back();
        }
        line.push_back(p);
      }
      return line;
    }
    const auto step = [&](std::size_t next, std::size_t next_dir) {
      if (!enterable(next)) return;
      // Costs fall on the cell entered, so the start cell is free. Entering a special cell at cost
      // 3 with an extra of 2 and a turn penalty of 0.5 adds 3 + 1 + 0.5 = 4.5. The first step from
      // a start has no direction to turn from and pays no penalty.
      double c = cost + (at_or<std::uint8_t>(costs.special, next, 0) == 1 ? costs.special_cost : 1.0) +
                 0.5 * at_or<double>(costs.extra, next, 0);
      if (dir != 4 && next_dir != dir) c += turn_penalty;
      const std::size_t s = next * 5 + next_dir;
      if (c < best[s]) {
        best[s] = c;
        previous[s] = static_cast<std::uint32_t>(state);
        queue.push({c, s});
      }
    };
    if (cell % cols != 0) step(cell - 1, 0);
    if (cell % cols != cols - 1) step(cell + 1, 1);
    if (cell >= cols) step(cell - cols, 2);
    if (cell + cols < n) step(cell + cols, 3);
  }
  return std::nullopt;
}

}  // namespace qm::design
