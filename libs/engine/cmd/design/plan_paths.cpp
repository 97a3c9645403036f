/*
 * Routes paths over the work grid and turns them into paved shapes. Centre lines gather in
 * `lines_`: from the terrace to each feature, from the street to the door and from the door to the
 * terrace. They are then stroked to the path width, clipped to the garden and cut out of the lawn.
 * Only after that does the lawn become an element.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_phases.h"

// Paths from the terrace to the features and from the street to the door.
namespace qm::design::layout {

using enum ElementKind;

std::vector<std::uint8_t> PlanMaker::cell_mask(std::span<const Shape> shapes) const {
  std::vector<std::uint8_t> mask(grid_.size(), 0);
  for (const std::size_t k : cells_in_shapes(grid_, shapes)) mask[k] = 1;
  return mask;
}

void PlanMaker::paths() {
  Shapes paved = shapes_of_kinds({Terrace, Drive, Path});
  paved.insert(paved.end(), island_.begin(), island_.end());
  const std::vector<std::uint8_t> paved_cells = cell_mask(paved);
  const std::vector<std::uint8_t> lawn_cells = cell_mask(lawn_);
  const std::vector<std::uint8_t> feature_cells = cell_mask(features_);
  // Routes keep off the paving and off the wished features, whose own paths lead to them.
  std::vector<std::uint8_t> excluded(grid_.size(), 0);
  for (std::size_t k = 0; k < grid_.size(); ++k) excluded[k] = paved_cells[k] | feature_cells[k];
  // A path may end only on a garden cell outside paving, features and lawn; crossing the lawn is
  // priced through `lawn_cost`.
  const auto usable = [&](std::size_t k) {
    return site_.grid.garden_cell(k) && excluded[k] == 0 && lawn_cells[k] == 0;
  };
  const PathCosts costs{excluded, lawn_cells, settings_.lawn_cost, grid_.shade};
  // One cell is added around the terrace because the terrace's own cells are excluded.
  const std::vector<std::size_t> starts = cells_in_shapes(grid_, grow(terrace_, grid_.cell));
  std::vector<std::uint8_t> start_cells(grid_.size(), 0);
  for (const std::size_t k : starts) start_cells[k] = 1;

  if (!terrace_.empty()) {
    for (const Element& element : elements_) {
      static constexpr ElementKind kWalkedTo[]{Seat, Kitchen, RaisedBed,  Pool,   SwimmingPond,
                                               Shed, Compost, Greenhouse, FirePit};
      if (std::ranges::find(kWalkedTo, element.kind) == std::end(kWalkedTo)) continue;
      // The goals are the usable cells in a ring 1.5 cells wide around the feature. If one of them
      // is also a start cell, the feature already adjoins the terrace and gets no path.
      const Shapes ring = subtract(grow(element.shapes, 1.5 * grid_.cell), element.shapes);
      std::vector<std::uint8_t> goals(grid_.size(), 0);
      bool touches = false, any = false;
      for (const std::size_t k : cells_in_shapes(grid_, ring)) {
        if (!usable(k)) continue;
        goals[k] = 1;
        any = true;
        touches = touches || start_cells[k] == 1;
      }
      if (!any || touches) continue;
      if (auto line = grid_path(grid_, starts, goals, settings_.turn_cost, costs)) lines_.push_back(std::move(*line));
    }
  }

  if (street_ && site_.house && !front_yard_.empty() && !site_.house->empty()) {
    Vec2 c;
    for (const Vec2& p : *site_.house) c += p;
    c = c / static_cast<double>(site_.house->size());
    // The average of the house's corners is projected onto the street line, and the door is
    // assumed straight behind that point at the house front.
    const Vec2 foot = street_->p + street_->u * dot(street_->u, c - street_->p);
    const Vec2 door = foot + street_->v * house_front_;
    // No front path is laid where the drive, grown by 0.6 m, covers the middle of that line.
    if (!outline_contains(grow(drive_, 0.6), midpoint(foot, door))) lines_.push_back({foot, door});
    if (terrace_centre_) {
      Ring round;
      for (int j = 0; j < 12; ++j) {
        const double t = 2 * std::numbers::pi * j / 12;
        round.push_back(door + Vec2{1.2 * std::cos(t), 1.2 * std::sin(t)});
      }
      std::vector<std::size_t> from;
      for (const std::size_t k : cells_in_shapes(grid_, rect_shapes(round)))
        if (usable(k)) from.push_back(k);
      if (!from.empty()) {
        // A long detour is dropped: with the door 10 m from the terrace centre, the route must
        // stay under 2.5 × 10 + 6 = 31 m.
        if (auto line = grid_path(grid_, from, start_cells, settings_.turn_cost, costs);
            line && polyline_length(*line) < 2.5 * distance(door, *terrace_centre_) + 6.0)
          lines_.push_back(std::move(*line));
      }
    }
  }

  const bool soft = style_ == DesignStyle::Cottage || style_ == DesignStyle::Natural;
  std::vector<Shapes> bands;
  for (Line& line : lines_) {
    if (soft) line = smooth_polyline(std::move(line), 3);
    bands.push_back(soft ? stroke_polyline_round(line, settings_.path_width)
                         : stroke_polyline(line, settings_.path_width));
  }
  Shapes paths;
  if (!bands.empty()) {
    Shapes kept_off = paved;
    kept_off.insert(kept_off.end(), features_.begin(), features_.end());
    paths = keep_pieces(subtract(intersect(outline_union(bands), garden_), kept_off), 0.5, 0.3);
  }
  if (!lawn_.empty() || !mown_.empty()) {
    const Shapes lawn = keep_pieces(subtract(lawn_, paths), 4.0, 1.5);
    // The lawn is taken out of the mown strip before the two are joined, after both have lost the
    // paths.
    const Shapes mown = keep_pieces(subtract(subtract(mown_, paths), lawn), 1.0, 0.8);
    lawn_ = unite(lawn, mown);
  }
  add_element(Path, std::move(paths));
  // Passed as a copy, since `feature_trees` still reads `lawn_`.
  add_element(Lawn, lawn_);
}

}  // namespace qm::design::layout
