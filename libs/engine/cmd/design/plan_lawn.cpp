/*
 * Finds the ground still free after the earlier phases and shapes the lawn on it. `lawn` works out
 * `open_` first, since every later step cuts from it, then lets the style reshape `lawn_` and add
 * gravel, an island or a meadow. Cells taken are blocked in the work grid. The lawn does not
 * become an element here, because `paths` still has to cut through it.
 */
#include <algorithm>
#include <compare>

#include <fmt/format.h>

#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_phases.h"
#include "geom/outline_shaping.h"

// The lawn the brief asks for, shaped by the style, with the modern gravel and the natural meadow.
namespace qm::design::layout {

using enum ElementKind;

/// How far the mown path may stray from the smoothed ring that it follows, in metres.
constexpr double kMownPathCourse = 0.0005;

void PlanMaker::lawn() {
  const Shapes placed = all_elements();
  const Shapes work_zones = grow(shapes_of_kinds({Kitchen, RaisedBed, Shed, Compost, Greenhouse}), 1.0);
  Shapes occupied = placed;
  for (const Shapes* part : std::initializer_list<const Shapes*>{&band_, &work_zones, &wet_})
    occupied.insert(occupied.end(), part->begin(), part->end());
  if (all_finite(site_.built)) {
    const Shapes near_buildings = grow(site_.built, 1.0);
    occupied.insert(occupied.end(), near_buildings.begin(), near_buildings.end());
  }
  // Each kind of occupied ground is only listed, not merged, because the list serves as the clip
  // of a single subtraction.
  open_ = keep_pieces(subtract(garden_, occupied), 6.0, 2.0);

  switch (brief_.lawn) {
    case Lawn::None: break;
    case Lawn::Small: lawn_ = choose_lawn(grid_, open_, 1, 40, 0); break;
    case Lawn::Play:
    case Lawn::Auto:
      lawn_ = style_ == DesignStyle::Modern ? choose_lawn(grid_, grow(open_, -1.5), 3, 10'000, 25) : open_;
      break;
  }

  switch (style_) {
    case DesignStyle::Modern: {
      // Gravel is the open ground within 2 m of the lawn, so without a lawn there is none. It is
      // cut before the front yard is taken off the lawn below.
      Shapes gravel = keep_pieces(subtract(intersect(open_, grow(lawn_, 2.0)), lawn_), 2.0, 1.0);
      if (!gravel.empty()) {
        block_cells(grid_, gravel, 0);
        add_element(Gravel, std::move(gravel));
      }
      lawn_trees_ = true;
      break;
    }
    case DesignStyle::Cottage:
      if (!lawn_.empty()) cottage_lawn();
      break;
    case DesignStyle::Natural: natural_lawn(); break;
    case DesignStyle::Family: break;
  }

  lawn_ = subtract(lawn_, front_yard_);
  if (brief_.lawn != Lawn::None) {
    const double area = outline_area(lawn_);
    if (lawn_.empty() || area < 8) {
      dropped_.push_back("lawn (no room)");
      lawn_.clear();
    } else if (brief_.lawn == Lawn::Play && area < 60) {
      notes_.push_back(fmt::format("the play lawn is {:.0f} m²: less than the 8 × 8 m a ball game wants", area));
    }
  }
  block_cells(grid_, lawn_, 0);
  // `lawn_trees` lines its row up with this copy, since `paths` later cuts `lawn_` and joins the
  // mown strip to it.
  lawn_before_paths_ = lawn_;
}

void PlanMaker::cottage_lawn() {
  // The wobble can push the outline past the free ground, so it is clipped to `open_` again.
  lawn_ = keep_pieces(intersect(organic_outline(outline_round_corners(grow(lawn_, -0.4), 2.5), seed_, 0.6), open_), 6.0,
                      2.0);
  if (!(outline_area(lawn_) > 120)) return;
  std::optional<std::size_t> best;
  double best_score = 0;
  const EdgeDistance to_edge(lawn_);
  for (const std::size_t k : cells_in_shapes(grid_, lawn_)) {
    const double td = grid_.terrace_distance[k];
    // Favours a cell deep in the lawn and far from the terrace. A cell with no finite terrace
    // distance counts as if 50 m away (0.05 × 50 = 2.5). On equal scores the later cell wins.
    const double score = to_edge(grid_.centre(k)) + (std::isfinite(td) ? 0.05 * td : 2.5);
    if (!best || std::strong_order(score, best_score) >= 0) {
      best = k;
      best_score = score;
    }
  }
  if (!best) return;
  const Vec2 centre = grid_.centre(*best);
  // Leaves about 2.5 m of lawn around the island. A centre 4 m from the edge gives a radius of 1.5
  // m; at 3.7 m or less there is no island.
  const double r = std::min(outline_distance(lawn_, centre) - 2.5, 2.5);
  if (!(r > 1.2)) return;
  island_ = {Shape{organic_ring(circle(centre, r, 24), seed_ ^ 21, 0.15 * r, 0.4)}};
  lawn_ = subtract(lawn_, island_);
}

void PlanMaker::natural_lawn() {
  const double open_area = outline_area(open_);
  double share = 0;
  switch (brief_.lawn) {
    case Lawn::None: share = 0; break;
    case Lawn::Small: share = std::min(40 / std::max(open_area, 1.0), 0.4); break;
    case Lawn::Play: share = 0.6; break;
    case Lawn::Auto: share = 0.35; break;
  }
  const double target = share * open_area;
  lawn_.clear();
  if (terrace_centre_ && target > 8) {
    // Halves the range of radii until the circle's open part has the target area. `hi` is used
    // afterwards because it is the side that reached the target, or stays 80 if no radius does.
    double lo = 1.0, hi = 80.0;
    for (int step = 0; step < 24; ++step) {
      const double mid = (lo + hi) / 2;
      if (outline_area(intersect(rect_shapes(circle(*terrace_centre_, mid, 64)), open_)) < target)
        lo = mid;
      else
        hi = mid;
    }
    const Shapes round = outline_round_corners(intersect(rect_shapes(circle(*terrace_centre_, hi, 64)), open_), 2.0);
    lawn_ = keep_pieces(intersect(organic_outline(round, seed_, 1.0), open_), 8.0, 2.0);
  }
  Shapes meadow = keep_pieces(subtract(open_, lawn_), 4.0, 1.5);
  const Shape* largest = largest_shape(meadow);
  if (largest && outline_area(*largest) > 80) {
    std::vector<Shapes> bands;
    for (const Shape& inner : outline_offset_round(std::vector<Shape>{*largest}, -2.2)) {
      if (!(outline_area(inner) > 6) || inner.empty()) continue;
      // The smoothed ring runs mostly straight, and a band along all its points costs seconds for nothing.
      Ring ring = simplify_ring(smooth_ring(inner.front(), 3), kMownPathCourse);
      // Repeats the first point so that the stroked band closes into a loop.
      ring.push_back(ring.front());
      bands.push_back(stroke_polyline_round(ring, 1.2));
    }
    mown_ = intersect(outline_union(bands), meadow);
    meadow = keep_pieces(subtract(meadow, mown_), 4.0, 1.5);
    block_cells(grid_, mown_, 0);
  }
  block_cells(grid_, meadow, 0);
  // Copied before the move below, because the planting phase reads `meadow_`.
  meadow_ = meadow;
  add_element(Meadow, std::move(meadow));
}

}  // namespace qm::design::layout
