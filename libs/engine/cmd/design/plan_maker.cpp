/*
 * Runs the phases of one proposal in a fixed order and holds the helpers they share. The work grid
 * and the garden outline are set up first; each phase then appends to the members that later ones
 * read, and `assemble` moves the result into the plan. A `PlanMaker` is therefore good for one
 * run.
 */
#include "engine/cmd/design/plan_maker.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_phases.h"

namespace qm::design {
namespace layout {

using enum ElementKind;

// An empty list counts as finite. Callers use this to skip growing building outlines that hold a
// NaN or an infinity.
bool all_finite(std::span<const Shape> shapes) {
  for (const Shape& shape : shapes)
    for (const Ring& ring : shape)
      for (const Vec2& p : ring)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Takes a copy, so the caller's order is kept. An even count gives the upper of the middle two: 1,
// 2, 3, 4 gives 3.
double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

StyleSettings style_settings(DesignStyle style, const Brief& brief, const Tuning& tuning) {
  // The tables are indexed by the numeric value of the style or budget, so their order must follow
  // the enumerators.
  static constexpr std::array<double, 4> kTerraceFactor{1.3, 0.8, 0.7, 1.0};
  static constexpr std::array<double, 4> kPathWidth{1.2, 0.9, 0.9, 1.0};
  static constexpr std::array<double, 4> kBorder{1.5, 2.0, 2.5, 1.2};
  static constexpr std::array<double, 4> kHedgeHeight{1.8, 1.6, 2.0, 1.8};
  static constexpr std::array<double, 4> kTurn{3.0, 0.5, 0.3, 1.5};
  static constexpr std::array<double, 4> kLawn{6.0, 3.0, 1.5, 3.0};
  static constexpr std::array<double, 3> kBudget{0.85, 1.0, 1.2};
  const auto s = static_cast<std::size_t>(style);
  StyleSettings settings;
  switch (style) {
    case DesignStyle::Modern: settings.hedge = brief.privacy == Level::High ? "taxus-hedge" : "carpinus-hedge"; break;
    case DesignStyle::Cottage:
    case DesignStyle::Natural: settings.hedge = "crataegus-hedge"; break;
    case DesignStyle::Family: settings.hedge = "fagus-hedge"; break;
  }
  if (!tuning.hedge.empty()) settings.hedge = tuning.hedge;
  settings.terrace_factor =
      kBudget[static_cast<std::size_t>(brief.budget)] * kTerraceFactor[s] * std::clamp(tuning.terrace_scale, 0.7, 1.5);
  // A tuned width below 0.8 counts as not set and falls back to the style's; 2.0 is cut to 1.6.
  settings.path_width = tuning.path_width >= 0.8 ? std::min(tuning.path_width, 1.6) : kPathWidth[s];
  settings.border_base = kBorder[s];
  settings.hedge_height = kHedgeHeight[s];
  settings.turn_cost = kTurn[s];
  settings.lawn_cost = kLawn[s];
  return settings;
}

// The order matters: `lawn` subtracts every element placed so far, `paths` needs the finished
// lawn, and `planting` fills the beds laid just before it.
Plan PlanMaker::make() {
  garden_area_and_grid();
  drive();
  terrace();
  features();
  lawn();
  paths();
  beds_and_hedges();
  planting();
  earthworks();
  return assemble();
}

void PlanMaker::add_element(ElementKind kind, Shapes shapes) {
  if (!shapes.empty()) elements_.push_back({kind, std::move(shapes)});
}

Shapes PlanMaker::shapes_of_kinds(std::initializer_list<ElementKind> kinds) const {
  Shapes shapes;
  for (const Element& element : elements_)
    if (std::ranges::find(kinds, element.kind) != kinds.end())
      shapes.insert(shapes.end(), element.shapes.begin(), element.shapes.end());
  return shapes;
}

Shapes PlanMaker::all_elements() const {
  Shapes shapes;
  for (const Element& element : elements_) shapes.insert(shapes.end(), element.shapes.begin(), element.shapes.end());
  return shapes;
}

void PlanMaker::add_fill(const std::string& species, std::span<const Shape> pieces, double factor) {
  for (const Shape& piece : hole_free_pieces(pieces)) {
    if (piece.empty()) continue;
    // The index is noted before the push, so it names the fill added next. The spacing stays 0
    // until `widen_spacing` sets it, which relies on these indices staying valid.
    factors_.push_back({planting_.size(), factor});
    planting_.push_back(PlantFill{species, piece.front(), 0});
  }
}

void PlanMaker::garden_area_and_grid() {
  plot_ = plot_shapes(site_);
  garden_ = intersect(plot_, site_.ground);
  if (all_finite(site_.built)) garden_ = subtract(garden_, grow(site_.built, 0.05));
  street_ = street_frame(site_);
  if (street_ && site_.house) {
    std::tie(house_front_, house_back_) = street_->depth_span(*site_.house);
    if (house_front_ > 0.5) {
      // Builds a rectangle 20 km wide and 10 km deep that starts at the house front and runs away
      // from the street. What the plot keeps after subtracting it is the front yard.
      const Vec2 c0 = street_->p + street_->v * house_front_ - street_->u * 10'000;
      const Vec2 c1 = street_->p + street_->v * house_front_ + street_->u * 10'000;
      const Vec2 c2 = c1 + street_->v * 10'000;
      const Vec2 c3 = c0 + street_->v * 10'000;
      front_yard_ = subtract(plot_, rect_shapes({c0, c1, c2, c3}));
    }
  }

  const SiteGrid& sg = site_.grid;
  grid_.site = &site_;
  grid_.cols = sg.cols;
  grid_.rows = sg.rows;
  grid_.cell = sg.cell;
  const std::size_t n = grid_.size();
  grid_.free.assign(n, 0);
  grid_.front.assign(n, 0);
  grid_.terrace_distance.assign(n, 0.0);
  grid_.shade.assign(n, 0.0);
  grid_.relative_height.assign(n, 0.0);
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    grid_.free[k] = sg.garden_cell(k) ? 1 : 0;
    const double h = k < sg.height.size() ? sg.height[k] : kNaN;
    // The mean uses only inside cells with a measured height. Heights of 10 and 12 give a mean of
    // 11 and relative heights of -1 and 1; a cell without a height gets 0.
    if (k < sg.inside.size() && sg.inside[k] == 1 && std::isfinite(h)) {
      sum += h;
      ++count;
    }
  }
  const double mean = count > 0 ? sum / static_cast<double>(count) : 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double h = k < sg.height.size() ? sg.height[k] : kNaN;
    grid_.relative_height[k] = std::isfinite(h) ? h - mean : 0;
  }
  for (const DesignTree& tree : site_.trees) {
    const double reach = std::max(tree.crown, 0.6);
    const Shapes box = rect_shapes({tree.at + Vec2{-reach, -reach}, tree.at + Vec2{reach, -reach},
                                    tree.at + Vec2{reach, reach}, tree.at + Vec2{-reach, reach}});
    for (const std::size_t k : cells_in_shapes(grid_, box)) {
      const double d = distance(grid_.centre(k), tree.at);
      // Shade falls from 1 at the trunk towards 0.5 at the crown's edge: 2 m out under a 4 m crown
      // it is 0.75. A crown of 0 never gets here, so nothing is divided by zero. Where crowns
      // overlap, the later tree's value stays.
      if (d < tree.crown) grid_.shade[k] = 1 - 0.5 * d / tree.crown;
      if (d < 0.6) grid_.free[k] = 0;
    }
  }
  for (const std::size_t k : cells_in_shapes(grid_, front_yard_)) grid_.front[k] = 1;
  // Runs after the trees have cleared their cells, so the boundary of the free cells also follows
  // the ground around the trunks.
  const std::vector<std::uint8_t> everywhere(n, 1);
  grid_.edge_distance = distance_field(grid_.cols, grid_.rows, everywhere,
                                       boundary_cells(grid_.free, grid_.cols, grid_.rows), grid_.cell);
}

Plan PlanMaker::assemble() {
  Plan plan;
  plan.style = style_;
  plan.seed = seed_;
  plan.elements = std::move(elements_);
  plan.planting = std::move(planting_);
  plan.earthworks = {std::move(pads_), std::move(walls_), std::move(steps_)};
  plan.widen = widen_;
  plan.tuning = tuning_;
  // Tuning that equals the defaults does not mark the plan as tuned.
  plan.tuned = tuning_ && *tuning_ != Tuning{};
  plan.dropped = std::move(dropped_);
  plan.notes = std::move(notes_);
  return plan;
}

}  // namespace layout

Plan make_design_plan(const DesignSite& site, const Brief& brief, DesignStyle style, std::uint64_t seed,
                      const std::optional<Tuning>& tuning) {
  // The maker keeps references to the site, brief and tuning, so it lives only within this
  // expression.
  return layout::PlanMaker(site, brief, style, seed, tuning).make();
}

}  // namespace qm::design
