/*
 * Lays out the driveway and the terrace of a garden plan, in metres. Each method clips a rectangle
 * or a free spot to `garden_`, blocks its cells in `grid_` and adds the result as an element,
 * which the choice of later free spots depends on. A drive that finds no place is left out
 * silently, while a terrace without room is named in `dropped_`. The terrace also leaves its
 * outline, centre and distance field in members.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <compare>

#include "engine/cmd/design/palette.h"
#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_phases.h"
#include "geom/polygon.h"

// Drive and terrace: the drive from the street, then the terrace against the house or on the best spot.
namespace qm::design::layout {

using enum ElementKind;

void PlanMaker::drive() {
  if (!street_) return;
  std::optional<std::pair<double, double>> strip;
  double depth = 0;
  const double limit = site_.house ? std::min(30.0, house_back_) : 30.0;
  const Ring* garage = nullptr;
  double garage_depth = 0;
  for (const Ring& annex : site_.annexes) {
    const double area = std::abs(polygon_area_2d(annex));
    // Written as a negated range so that a NaN area is skipped as well.
    if (!(area >= 10 && area <= 90)) continue;
    const double nearest = street_->depth_span(annex).first;
    if (!(nearest > 0.5 && nearest < limit)) continue;
    if (!garage || nearest < garage_depth) {
      garage = &annex;
      garage_depth = nearest;
    }
  }
  if (garage) {
    const auto [a0, a1] = street_->along_span(*garage);
    // The width stays between 3 and 3.5 m, centred on the annex: one spanning 4 to 10 along the
    // street gives the strip 5.25 to 8.75.
    const double w = std::min(std::max(a1 - a0, 3.0), 3.5);
    const double s0 = (a0 + a1) / 2 - w / 2;
    strip = {s0, s0 + w};
    depth = garage_depth + 0.05;
  } else if (site_.house && house_front_ >= 5.5) {
    const auto [h0, h1] = street_->along_span(*site_.house);
    const auto [b0, b1] = street_->along_span(site_.plot);
    const double room_low = h0 - b0, room_high = b1 - h1;
    // The roomier side wins, and from 3.5 m of room the strip fits beside the house; otherwise it
    // stands before the house, 1.5 m in from the corner. With the plot at 0 to 20 and the house at
    // 5 to 16, it is 0.3 to 3.3.
    if (room_low <= room_high && room_high >= 3.5) {
      strip = {b1 - 3.3, b1 - 0.3};
    } else if (room_low <= room_high) {
      strip = {h1 - 4.5, h1 - 1.5};
    } else if (room_low < 3.5) {
      strip = {h0 + 1.5, h0 + 4.5};
    } else {
      strip = {b0 + 0.3, b0 + 3.3};
    }
    depth = 5.5;
  }
  if (!strip) return;
  const StreetFrame& f = *street_;
  const Ring rect{f.p + f.u * strip->first - f.v * 0.5, f.p + f.u * strip->second - f.v * 0.5,
                  f.p + f.u * strip->second + f.v * depth, f.p + f.u * strip->first + f.v * depth};
  Shapes pieces = keep_pieces(intersect(rect_shapes(rect), garden_), 6.0, 2.0);
  // Clipping can cut the drive apart, so a piece stays only if a corner of its outer ring is less
  // than 0.6 m from the street line.
  std::erase_if(pieces, [&](const Shape& piece) {
    return piece.empty() || std::ranges::none_of(piece.front(), [&](Vec2 a) { return f.depth(a) < 0.6; });
  });
  if (pieces.empty()) return;
  block_cells(grid_, pieces, 0.3);
  drive_ = pieces;
  add_element(Drive, std::move(pieces));
}

void PlanMaker::terrace() {
  static constexpr std::array<double, 3> kArea{14.0, 21.0, 31.5};
  const double a = kArea[static_cast<std::size_t>(brief_.terrace)] * settings_.terrace_factor;
  Shapes terrace;
  if (const auto wall = terrace_wall(site_)) {
    const double l = distance(wall->a, wall->b);
    // An area of 21 gives 3.5 m deep by 6 m wide; 31.5 would give 5.25 m, so the depth stops at 5
    // and the width becomes 6.3.
    const double d0 = std::clamp(a / 6, 3.5, 5.0);
    double width = a / d0, depth = d0;
    if (style_ == DesignStyle::Modern) {
      width = std::clamp(l, 3.0, 14.0);
      depth = std::max(d0, 4.0);
    }
    width = std::min(std::max(width, 3.0), std::max(l, 3.0));
    Shapes best;
    double best_score = 0;
    for (std::uint64_t k = 0; k <= 10; ++k) {
      Shapes candidate = intersect(
          rect_shapes(rect_along_edge(wall->a, wall->b, wall->normal, width, depth, static_cast<double>(k) / 10)),
          garden_);
      const double score =
          mean_sun(candidate) + 0.05 * outline_area(candidate) + 0.2 * unit_hash((k * kCellMix) ^ seed_ ^ kGolden);
      // The first position is taken even with a low score, and among equals the later one wins.
      if (k == 0 || std::strong_order(score, best_score) >= 0) {
        best = std::move(candidate);
        best_score = score;
      }
    }
    if (outline_area(best) > 4.0) terrace = std::move(best);
  }
  if (terrace.empty()) {
    const auto spot = find_spot(
        grid_, [&](std::size_t k) { return sun_score(grid_, k); }, true, seed_, std::sqrt(a) * 1.3, std::sqrt(a) / 1.3,
        1.0, 2);
    // A spot covers whole free cells, which may reach beyond the ground or the plot: it keeps to the garden area.
    if (spot) terrace = intersect(spot->shapes, garden_);
    if (terrace.empty()) {
      dropped_.push_back("terrace (no room by the house)");
      return;
    }
  }
  block_cells(grid_, terrace, kMargin);
  std::vector<std::uint8_t> passable(grid_.size(), 0);
  // Read from the site's grid, not `grid_`, so cells just blocked by the plan can still be
  // crossed.
  for (std::size_t k = 0; k < grid_.size(); ++k) passable[k] = site_.grid.garden_cell(k) ? 1 : 0;
  grid_.terrace_distance =
      distance_field(grid_.cols, grid_.rows, passable, cells_in_shapes(grid_, terrace), grid_.cell);
  if (const auto box = outline_bounds(terrace)) terrace_centre_ = box->center();
  terrace_ = terrace;
  add_element(Terrace, std::move(terrace));
}

}  // namespace qm::design::layout
