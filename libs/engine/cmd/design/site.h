#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "engine/error.h"
#include "geom/outline.h"
#include "geom/vec.h"
#include "json/fwd.h"
#include "model/core/ids.h"
#include "model/view/units.h"

namespace qm {
struct Model;
struct Session;
}  // namespace qm

// The open model's site as a design proposal reads it, and every measure the design takes of it: the plot, the
// buildings and the house, the street side, the trees, the sun and the ground, in a plan frame of its own whose x axis
// runs along the plot's longest edge and whose lengths are metres. Heights are metres above the model's zero level.
// Reading changes nothing.
namespace qm::design {

/// From site metres to the model plan: a site point (x, y) is `origin` + (x `x_axis` + y `y_axis`) metres.
struct SiteFrame {
  Vec2 origin;  ///< Model inches.
  Vec2 x_axis{1, 0};
  Vec2 y_axis{0, 1};
  bool operator==(const SiteFrame&) const = default;
};

/// The model plan point, in inches, of a site point.
inline Vec2 site_to_model(const SiteFrame& frame, Vec2 p) {
  return frame.origin + (frame.x_axis * p.x + frame.y_axis * p.y) * kInchesPerMeter;
}

/// The site point of a model plan point in inches.
inline Vec2 model_to_site(const SiteFrame& frame, Vec2 p) {
  const Vec2 d = p - frame.origin;
  return {dot(frame.x_axis, d) / kInchesPerMeter, dot(frame.y_axis, d) / kInchesPerMeter};
}

struct DesignTree {
  Vec2 at;
  double crown = 0;   ///< Radius, metres.
  double height = 0;  ///< At the model's garden time, metres.
  bool kept = false;  ///< It stands on the tag "Existing".
  bool operator==(const DesignTree&) const = default;
};

/// Cells of 0.5 m over the plot from the frame's origin; cell k lies in column k mod `cols`, row k div `cols`.
struct SiteGrid {
  std::vector<std::uint8_t> inside;   ///< 1: the centre lies in the plot.
  std::vector<std::uint8_t> covered;  ///< 1: built on, or no ground was found there.
  std::vector<double> sun_hours;      ///< Mean hours of direct sun a day.
  std::vector<double> height;         ///< Ground height, NaN where none.
  double cell = 0.5;
  Vec2 origin;
  std::size_t cols = 0;
  std::size_t rows = 0;

  Vec2 centre(std::size_t k) const {
    const std::size_t c = cols == 0 ? 1 : cols;
    return origin + Vec2{static_cast<double>(k % c) + 0.5, static_cast<double>(k / c) + 0.5} * cell;
  }
  bool garden_cell(std::size_t k) const {
    return k < inside.size() && k < covered.size() && inside[k] == 1 && covered[k] == 0;
  }
  double sun(std::size_t k) const { return k < sun_hours.size() ? sun_hours[k] : 0.0; }
  /// The cell under a site point; none outside the grid.
  std::optional<std::size_t> cell_at(Vec2 p) const {
    const double c = std::floor((p.x - origin.x) / cell), r = std::floor((p.y - origin.y) / cell);
    if (!(c >= 0 && r >= 0 && c < static_cast<double>(cols) && r < static_cast<double>(rows))) return std::nullopt;
    return static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c);
  }
  /// The measured ground height under a site point; none outside the grid or where nothing was measured.
  std::optional<double> height_at(Vec2 p) const {
    const std::optional<std::size_t> k = cell_at(p);
    if (!k || *k >= height.size() || !std::isfinite(height[*k])) return std::nullopt;
    return height[*k];
  }
  bool operator==(const SiteGrid&) const = default;
};

struct DesignSite {
  std::optional<std::size_t> street_edge;  ///< Edge i of `plot` runs from point i to the next.
  std::optional<InstanceId> terrain;
  Ring plot;                 ///< Counter-clockwise.
  std::vector<Shape> built;  ///< Footprints on the plot.
  std::vector<Ring> annexes;
  std::vector<DesignTree> trees;
  SiteGrid grid;
  std::vector<Shape> ground;  ///< The part of the plot on the captured ground.
  std::vector<std::string> notes;
  std::optional<Ring> house;
  SiteFrame frame;
  bool operator==(const DesignSite&) const = default;
};

/// The plot as a list of one shape.
inline std::vector<Shape> plot_shapes(const DesignSite& site) { return {Shape{site.plot}}; }

/// Along the street and into the plot, from the street edge's first point.
struct StreetFrame {
  Vec2 p;
  Vec2 u;
  Vec2 v;
  double along(Vec2 a) const { return dot(u, a - p); }
  double depth(Vec2 a) const { return dot(v, a - p); }
  /// The smallest and largest depth of the points, those that are not numbers passed over.
  std::pair<double, double> depth_span(const Ring& ring) const { return span(ring, &StreetFrame::depth); }
  /// The same along the street.
  std::pair<double, double> along_span(const Ring& ring) const { return span(ring, &StreetFrame::along); }

 private:
  std::pair<double, double> span(const Ring& ring, double (StreetFrame::*measure)(Vec2) const) const;
};

/// The frame of the site's street edge; none without one of some length.
std::optional<StreetFrame> street_frame(const DesignSite& site);

/// The cells whose centres lie in the shapes (as `outline_contains` decides), in index order.
std::vector<std::size_t> grid_cells_in(const SiteGrid& grid, std::span<const Shape> shapes);

/// The mean sun hours of the garden cells whose centres lie in `shapes`; 0 when there are none.
double mean_sun_hours_in(const DesignSite& site, std::span<const Shape> shapes);

/// The slope of the plot as the plan reads it: the rise from the lowest to the highest measured ground over the
/// diagonal of the shapes' bounds, in percent.
double site_slope_percent(const SiteGrid& grid, std::span<const Shape> shapes);

/// The slope of the ground as the site summary gives it: the gradient of the plane that fits the measured heights of
/// the garden cells best (least squares), in metres of rise per metre along the site's x and y; zero with fewer than
/// three cells or where they lie on one line.
Vec2 ground_gradient(const SiteGrid& grid);

/// The most grid cells of 0.5 m a design works on: about 1.5 ha.
inline constexpr std::size_t kMaxSiteCells = 60'000;

/// The site within `outline` (model plan inches), in the frame the plot gives, or in `frame` when given.
Result<DesignSite, std::string> read_design_site(const Model& model, std::span<const Vec2> outline,
                                                 const std::optional<SiteFrame>& frame = std::nullopt);

/// The garden's outline as the garden commands find it, read as the design site; errors are those of `command`.
EngineResult<DesignSite> design_site(const Session& session, std::string_view command,
                                     const std::optional<SiteFrame>& frame = std::nullopt);

/// How well edge `edge` of the plot suits the street: lower is better; none for an edge under 3 m.
std::optional<double> street_edge_score(std::size_t edge, std::span<const Vec2> plot, const std::optional<Ring>& house,
                                        std::span<const Shape> beyond, const std::optional<Vec2>& address);

/// The edge with the lowest score, the first of equals.
std::optional<std::size_t> pick_street_edge(std::span<const Vec2> plot, const std::optional<Ring>& house,
                                            std::span<const Shape> beyond, const std::optional<Vec2>& address);

/// The site as `garden_site` answers it.
Json design_site_json(const DesignSite& site);

}  // namespace qm::design
