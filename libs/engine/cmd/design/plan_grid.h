#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/function_ref.h"
#include "engine/cmd/design/plan.h"
#include "engine/cmd/design/site.h"

// The plan maker's raster over the site grid: which cells are free, how far from the edge and the terrace, how shaded
// and how uneven; and the searches that place things on it.
namespace qm::design {

struct WorkGrid {
  const DesignSite* site = nullptr;
  std::size_t cols = 0;
  std::size_t rows = 0;
  double cell = 0.5;
  std::vector<std::uint8_t> free;   ///< 1: free for a new element.
  std::vector<std::uint8_t> front;  ///< 1: in the front yard.
  std::vector<double> terrace_distance;
  std::vector<double> edge_distance;
  std::vector<double> shade;  ///< 0 to 1.
  std::vector<double> relative_height;

  std::size_t size() const { return cols * rows; }
  Vec2 centre(std::size_t k) const { return site->grid.centre(k); }
};

/// The cells whose centres lie in the shapes, in index order.
std::vector<std::size_t> cells_in_shapes(const WorkGrid& grid, std::span<const Shape> shapes);

/// The distance from a point to the nearest edge of some shapes, as `outline_distance` gives it, found through buckets
/// of edges rather than by trying every edge.
class EdgeDistance {
 public:
  explicit EdgeDistance(std::span<const Shape> shapes, double bucket = 2.0);
  double operator()(Vec2 point) const;
  /// Whether the distance is more than `distance`: the answer of comparing it, found among the nearby buckets alone.
  bool beyond(Vec2 point, double distance) const;

 private:
  /// Hands `visit` the distance to each edge, bucket ring by bucket ring around `point`, until `visit` returns true or
  /// `enough`, given how far away every edge still untried lies at least, says that none of them can matter.
  template <class Visit, class Enough>
  void walk(Vec2 point, Visit visit, Enough enough) const;

  struct Edge {
    Vec2 a, b;
  };
  std::vector<Edge> edges_;
  std::vector<std::vector<std::uint32_t>> buckets_;
  Vec2 origin_;
  double bucket_ = 2.0;
  std::size_t cols_ = 0, rows_ = 0;
};

/// Takes the cells of the shapes grown by `margin`.
void block_cells(WorkGrid& grid, std::span<const Shape> shapes, double margin);

/// The cells that are taken or lie on the grid's border.
std::vector<std::size_t> boundary_cells(std::span<const std::uint8_t> free, std::size_t cols, std::size_t rows);

/// Steps over passable cells from the nearest seed, times `step`; infinity where none arrives.
std::vector<double> distance_field(std::size_t cols, std::size_t rows, std::span<const std::uint8_t> passable,
                                   std::span<const std::size_t> seeds, double step);

/// The rectangle over `width` by `height` cells from cell (col, row).
std::vector<Shape> cell_rect(std::size_t col, std::size_t row, std::size_t width, std::size_t height, Vec2 origin,
                             double cell);

using CellScore = FunctionRef<double(std::size_t)>;

struct Spot {
  std::vector<Shape> shapes;
  double value = 0;
};

/// The free rectangle of this size, either way round, with the best mean score less its unevenness.
std::optional<Spot> find_spot(const WorkGrid& grid, CellScore score, bool allow_front, std::uint64_t seed, double width,
                              double depth, double weight, std::uint64_t salt);

double sun_score(const WorkGrid& grid, std::size_t k);

/// What a cell is worth to a feature of this kind; `built_distance` is the cell centre's distance to the buildings.
double feature_score(const WorkGrid& grid, ElementKind kind, std::size_t k, double built_distance);

/// Every second cell in `area` with its worth to a new tree.
std::vector<std::pair<std::size_t, double>> tree_spot_score(std::span<const Shape> area, const DesignSite& site,
                                                            std::size_t begin, std::size_t end,
                                                            std::optional<Vec2> keep_away, std::uint64_t seed,
                                                            std::span<const double> penalty);

/// Up to `count` rectangles of about `target` m² in `shapes`, the later ones only from `minimum` m²; the grid comes
/// back as it was.
std::vector<Shape> choose_lawn(WorkGrid& grid, std::span<const Shape> shapes, std::size_t count, double target,
                               double minimum);

struct PathCosts {
  std::span<const std::uint8_t> excluded;  ///< 1: may not be entered.
  std::span<const std::uint8_t> special;   ///< 1: a step into it costs `special_cost`.
  double special_cost = 1;
  std::span<const double> extra;  ///< Added at half weight on entering.
};

/// The cheapest route from a start to a goal cell, with straight runs merged; none when no goal can be reached.
std::optional<Line> grid_path(const WorkGrid& grid, std::span<const std::size_t> starts,
                              std::span<const std::uint8_t> goals, double turn_penalty, const PathCosts& costs);

}  // namespace qm::design
