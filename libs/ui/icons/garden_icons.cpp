/*
 * Draws the icons for garden areas, planting, built features and terrain tools, and lists them
 * with their command ids. Flat surfaces start from a shared square plot, water uses one ripple
 * curve, and the terrain icons pass a height function to the canvas, often built from `bump`.
 * Because y grows downwards, hills are subtracted from the ground level. Where handles or guides
 * must touch the ground or a grid, some functions compute them from the same data as the shape,
 * and others repeat the numbers by hand.
 */
#include <cmath>

#include "ui/icons/drawings.h"

namespace qm::ui {
namespace {

// The corners go top, right, bottom, left. `draw_from_scratch` and `draw_flip_edge` pick them by
// index, so this order must hold.
constexpr Vec2 kDiamond[] = {{10, 3}, {18.5, 10}, {10, 17}, {1.5, 10}};

/// A hill of this height and breadth, around `peak`.
double bump(double x, double peak, double height, double breadth) {
  // The result is `height` at the peak and about 0.37 of it one `breadth` to either side; it never
  // drops below zero. `breadth` must not be zero, as it is a divisor.
  return height * std::exp(-std::pow((x - peak) / breadth, 2));
}

void plot(IconCanvas& c, Rgba8 fill, double radius = 2.5) { c.rect({2.5, 2.5}, {17.5, 17.5}, fill, c.ink, radius); }

void ripple(IconCanvas& c, Vec2 start, double length) {
  c.line(c.curve(12,
                 [&](double t) {
                   // One full wave fits in `length` whatever its size, so the line starts and ends
                   // at the height of `start`.
                   return start + Vec2{length * t, 0.7 * std::sin(kTau * t)};
                 }),
         c.dark ? c.ink : c.paper);
}

void draw_garden_setup(IconCanvas& c) {
  c.rect({4, 2.5}, {16, 17.5}, c.paper, c.ink, 1.5);
  // A tick for y 6 runs through {6, 6}, {7.2, 7.3} and {9.5, 4.7}. The third row gets an empty box
  // instead.
  for (const double y : {6.0, 10.0}) c.line({{6, y}, {7.2, y + 1.3}, {9.5, y - 1.3}}, c.green);
  c.rect({6.5, 13}, {9, 15.5}, kNoColour, c.muted);
  for (const double y : {6.0, 10.0, 14.0}) c.line({{11.2, y}, {14, y}}, c.muted);
}

void draw_tree(IconCanvas& c) {
  c.line({{4, 17.5}, {16, 17.5}}, c.muted);
  c.circle({10, 7.5}, 5.5, c.green, c.ink);
  // The trunk is drawn after the crown so that it shows inside it, up to y 8.5.
  c.line({{10, 17.5}, {10, 8.5}}, c.ink);
  c.line({{10, 11.5}, {12.5, 9}}, c.ink);
}

void draw_hedge(IconCanvas& c) {
  c.line({{1, 17.5}, {19, 17.5}}, c.muted);
  // The three arcs stop 20 degrees early where they meet, so short straight joins form the dips
  // between the humps. The last two points add the sides and the base.
  c.shape(c.arc({5, 8}, 2.5, 180, 340) + c.arc({10, 7.5}, 2.5, 200, 340) + c.arc({15, 8}, 2.5, 200, 360) +
              c.path({{17.8, 15.5}, {2.2, 15.5}}),
          c.green, c.ink);
  for (const Vec2 leaf : {Vec2{5.5, 11}, {9.5, 13}, {13, 10.5}}) c.line({leaf, leaf + Vec2{1.5, -1.5}}, c.ink);
}

void draw_zone(IconCanvas& c) {
  c.rect({2.5, 3.5}, {17.5, 16.5}, c.paper, c.ink);
  c.rect({2.5, 3.5}, {10.5, 16.5}, c.green_soft, c.ink);
  c.rect({10.5, 3.5}, {17.5, 10}, c.pink, c.ink);
  c.rect({10.5, 10}, {17.5, 16.5}, c.green, c.ink);
  c.handle({10.5, 10}, c.accent);
}

void draw_garden_time(IconCanvas& c) {
  c.circle({9, 9}, 7, c.paper, c.ink);
  c.line({{9, 4.5}, {9, 9}, {5.5, 11}}, c.ink);
  // Two quarter circles of radius 7 make the leaf: the first goes from {11, 18} to {18, 11} and
  // the second returns from there, so the outline closes exactly.
  c.shape(c.arc({18, 18}, 7, 180, 270) + c.arc({11, 11}, 7, 0, 90), c.green, c.ink);
}

void draw_path(IconCanvas& c) {
  plot(c, c.green_soft);
  for (const Vec2 stone : {Vec2{7, 14.3}, {12, 10}, {9, 5.7}})
    c.shape(c.ellipse(stone, {3, 1.6}), c.dark ? c.ink : c.paper, kNoColour);
}

void draw_paving(IconCanvas& c) {
  plot(c, c.shade_mid, 0);
  for (const double y : {7.5, 12.5}) c.line({{2.5, y}, {17.5, y}}, c.ink);
  // Rows are 5 high and each joint starts at the top of its row. The middle row has its joints at
  // 6.5 and 13.5 instead of 10, which gives the staggered pattern.
  for (const Vec2 joint : {Vec2{10, 2.5}, {6.5, 7.5}, {13.5, 7.5}, {10, 12.5}})
    c.line({joint, joint + Vec2{0, 5}}, c.ink);
}

void draw_decking(IconCanvas& c) {
  plot(c, c.orange, 1);
  // The lines split the 15-unit width into four equal boards of 3.75.
  for (const double x : {6.25, 10.0, 13.75}) c.line({{x, 2.5}, {x, 17.5}}, c.ink);
}

void draw_lawn(IconCanvas& c) {
  plot(c, c.green_soft);
  for (const Vec2 tuft : {Vec2{6, 7.5}, {13.5, 7.5}, {10, 11.5}, {6, 15}, {13.5, 15}})
    c.line({tuft + Vec2{-1.3, -2.3}, tuft, tuft + Vec2{1.3, -2.3}}, c.green);
}

void draw_planting_bed(IconCanvas& c) {
  c.rect({1.5, 12.5}, {18.5, 17.5}, c.brown, c.ink, 1.5);
  c.circle({5, 10}, 3, c.green, c.ink);
  c.circle({15, 10}, 3, c.green, c.ink);
  // The middle shrub comes last, so it overlaps both neighbours.
  c.circle({10, 8.5}, 3.6, c.green, c.ink);
}

void draw_pond(IconCanvas& c) {
  c.shape(c.ellipse({10, 11}, {7.5, 5.5}), c.blue_soft, c.ink);
  ripple(c, {6, 9.5}, 6);
  ripple(c, {8.5, 13}, 6);
}

void draw_pool(IconCanvas& c) {
  c.rect({1.5, 8.5}, {18.5, 17.5}, c.blue_soft, c.ink, 1.5);
  // Each rail rises from the water at `x` and bends over to `x` + 3.2. The rungs drawn next join
  // the two rails at 10.5 and 15, so these numbers belong together.
  for (const double x : {10.5, 15.0}) c.line(c.path({{x, 13.5}}) + c.arc({x + 1.6, 4.5}, 1.6, 180, 360), c.ink);
  for (const double y : {6.5, 11.0}) c.line({{10.5, y}, {15, y}}, c.ink);
  ripple(c, {3.5, 14}, 5.5);
}

void draw_steps(IconCanvas& c) {
  c.shape({{2.5, 17.5}, {2.5, 12.5}, {7.5, 12.5}, {7.5, 8}, {12.5, 8}, {12.5, 3.5}, {17.5, 3.5}, {17.5, 17.5}}, c.paper,
          c.ink);
}

void draw_ramp(IconCanvas& c) {
  c.shape({{1.5, 16.5}, {18.5, 8.5}, {18.5, 16.5}}, c.paper, c.ink);
  c.arrow({{3, 10.5}, {16, 4}}, c.accent);
}

void draw_retaining_wall(IconCanvas& c) {
  c.shape({{10.5, 6.5}, {18.5, 4.5}, {18.5, 17.5}, {10.5, 17.5}}, c.green_soft, c.ink);
  c.rect({2.5, 5.5}, {10.5, 17.5}, c.pink, c.ink);
  for (const double y : {9.5, 13.5}) c.line({{2.5, y}, {10.5, y}}, c.ink);
  // Courses are 4 high, so a joint runs from the top of its course to the next line; shifting x
  // between 7.5 and 5.5 staggers them.
  for (const Vec2 joint : {Vec2{7.5, 5.5}, {5.5, 9.5}, {7.5, 13.5}}) c.line({joint, joint + Vec2{0, 4}}, c.ink);
}

void draw_grade(IconCanvas& c) {
  c.shape({{2.5, 15.5}, {17.5, 5.5}, {17.5, 15.5}}, c.green_soft, c.ink);
  c.handle({2.5, 15.5}, c.accent);
  c.handle({17.5, 5.5}, c.accent);
}

void draw_raise_lower(IconCanvas& c) {
  // The hilltop is at y 16 - 4.5 = 11.5, which leaves room for the arrows, both ending at y 9.5 or
  // above.
  c.terrain([](double x) { return 16 - bump(x, 10, 4.5, 3.6); });
  c.arrow({{7, 9.5}, {7, 1.5}}, c.accent);
  c.arrow({{13, 1.5}, {13, 9.5}}, c.accent);
}

void draw_level(IconCanvas& c) {
  c.shape({{1.5, 17.5}, {5.5, 10.5}, {14.5, 10.5}, {18.5, 17.5}}, c.green_soft, c.ink);
  // The accent line runs along the flat top at y 10.5 and past it on both sides; the bar above
  // spans the same 5.5 to 14.5 as that top.
  c.line({{1.5, 10.5}, {18.5, 10.5}}, c.accent);
  c.line({{5.5, 5}, {14.5, 5}}, c.accent);
  for (const double x : {5.5, 14.5}) c.line({{x, 3}, {x, 7}}, c.accent);
}

void draw_smooth(IconCanvas& c) {
  c.dashed({{2.5, 7.5}, {6, 3}, {10, 7.5}, {14, 3}, {17.5, 7.5}}, c.muted);
  // A single gentle rise: y is 12 at x 2.5 and 17.5, and 11 in the middle, in contrast to the
  // jagged dashes above.
  c.terrain([](double x) { return 12 + std::sin(-kPi * (x - 2.5) / 15); });
}

void draw_relief(IconCanvas& c) {
  // The second summit is at y 13 - 5.5 = 7.5, as the first hill adds almost nothing at x 13. The
  // handle is placed by hand just above it.
  c.terrain([](double x) { return 13 - bump(x, 6, 3.5, 2.2) - bump(x, 13, 5.5, 2.6); });
  c.handle({13, 7}, c.accent);
}

void draw_from_contours(IconCanvas& c) {
  const auto contour = [&](Vec2 centre, double radius) {
    return c.curve(40, [&](double t) {
      const double angle = kTau * t;
      // The angle is multiplied only by whole numbers, so the wobble is the same at t 0 and t 1
      // and the loop closes. At angle 0 the factor is 1.1, which makes a radius of 7.5 reach 8.25.
      const double reach = radius * (1 + 0.13 * std::sin(2 * angle + kPi) + 0.1 * std::cos(3 * angle));
      return centre + Vec2{std::cos(angle), 0.9 * std::sin(angle)} * reach;
    });
  };
  c.shape(contour({9.5, 10}, 7.5), c.tint(c.green, 0.2), c.green);
  c.shape(contour({11, 9}, 3.8), c.green_soft, c.green);
  c.handle({11, 9}, c.accent);
}

void draw_from_scratch(IconCanvas& c) {
  c.shape(kDiamond, c.green_soft, c.ink);
  // Each `t` joins equal fractions of opposite edges, giving two lines each way and nine cells. At
  // 1/3 the first line runs from about {12.8, 5.3} to {4.3, 12.3}. The divisor 3.0 matters: 1 / 3
  // in integers is 0.
  for (const double t : {1 / 3.0, 2 / 3.0}) {
    c.line({lerp(kDiamond[0], kDiamond[1], t), lerp(kDiamond[3], kDiamond[2], t)}, c.ink);
    c.line({lerp(kDiamond[0], kDiamond[3], t), lerp(kDiamond[1], kDiamond[2], t)}, c.ink);
  }
}

void draw_smoove(IconCanvas& c) {
  c.terrain([](double x) { return 15.5 - bump(x, 10, 6, 3.6); });
  c.arrow({{10, 8.5}, {10, 1.5}}, c.accent);
}

void draw_stamp(IconCanvas& c) {
  // The gap between the two arcs, from 230 to 310 degrees, becomes a straight edge at about y
  // 13.4. That is the flat pad which the accent line below marks at the width of the block.
  c.shape(c.ellipse({10, 18}, {8.5, 6}, 180, 230) + c.ellipse({10, 18}, {8.5, 6}, 310, 360), c.green_soft, c.ink);
  for (const double x : {4.5, 15.5}) c.dashed({{x, 8}, {x, 13}}, c.muted);
  c.rect({4.5, 2.5}, {15.5, 6.5}, c.paper, c.ink);
  c.line({{4.5, 13.4}, {15.5, 13.4}}, c.accent);
}

void draw_drape(IconCanvas& c) {
  // The terrain, the dashed drops and the handles all use this function, so the feet stay on the
  // surface when its shape changes. The sine takes radians: at x 10 the ground is at about y 14.4.
  const auto ground = [](double x) { return 13 + 2 * std::sin(-0.55 * x); };
  c.terrain(ground);
  for (const double x : {4.5, 10.0, 15.5}) {
    c.dashed({{x, 3.5}, {x, ground(x)}}, c.muted);
    c.handle({x, ground(x)}, c.accent);
  }
  c.line({{2.5, 3.5}, {17.5, 3.5}}, c.accent);
}

void draw_add_detail(IconCanvas& c) {
  // These are the midpoints of the sides of the triangle below, with y 9.75 rounded to 10 on the
  // slanted ones. Joining them splits one triangle into four.
  constexpr Vec2 kMidpoints[] = {{6, 10}, {14, 10}, {10, 16.5}};
  c.shape({{10, 3}, {18, 16.5}, {2, 16.5}}, c.green_soft, c.ink);
  c.shape(kMidpoints, kNoColour, c.ink);
  for (const Vec2 corner : kMidpoints) c.handle(corner, c.accent);
}

void draw_flip_edge(IconCanvas& c) {
  c.shape(kDiamond, c.green_soft, c.ink);
  // The dashed line from left to right is the old diagonal and the solid one from top to bottom
  // the new one.
  c.dashed({kDiamond[3], kDiamond[1]}, c.muted);
  c.line({kDiamond[0], kDiamond[2]}, c.accent);
}

constexpr IconDrawing kDrawings[] = {
    {Icon::GardenSetup, draw_garden_setup, "garden_init garden_setup new_garden panel_garden_setup"},
    {Icon::Tree, draw_tree,
     "choose_plant design_list design_remove design_use design_window existing_tree existing_tree_window garden_brief "
     "garden_design garden_site panel_plants place_plant scatter_plants"},
    {Icon::Hedge, draw_hedge, "garden_hedge"},
    {Icon::Zone, draw_zone, "garden_zone zone_edit zone_list zone_to_area"},
    {Icon::GardenTime, draw_garden_time, "garden_time"},
    {Icon::Path, draw_path, "garden_area garden_path"},
    {Icon::Paving, draw_paving, "garden_patio garden_paving"},
    {Icon::Decking, draw_decking, "garden_decking"},
    {Icon::Lawn, draw_lawn, "garden_lawn"},
    {Icon::PlantingBed, draw_planting_bed, "garden_planting_bed"},
    {Icon::Pond, draw_pond, "garden_pond pond"},
    {Icon::Pool, draw_pool, "garden_pool pool"},
    {Icon::Steps, draw_steps, "garden_steps"},
    {Icon::Ramp, draw_ramp, "garden_ramp"},
    {Icon::RetainingWall, draw_retaining_wall, "garden_retaining_wall"},
    {Icon::Grade, draw_grade, "garden_grade"},
    {Icon::RaiseLower, draw_raise_lower, "garden_raise_lower terrain_sculpt"},
    {Icon::Level, draw_level, "garden_level"},
    {Icon::Smooth, draw_smooth, "garden_smooth"},
    {Icon::Relief, draw_relief, "garden_relief garden_relief_area toggle_relief"},
    {Icon::FromContours, draw_from_contours, "sandbox_from_contours"},
    {Icon::FromScratch, draw_from_scratch, "sandbox_from_scratch"},
    {Icon::Smoove, draw_smoove, "sandbox_smoove"},
    {Icon::Stamp, draw_stamp, "sandbox_stamp"},
    {Icon::Drape, draw_drape, "sandbox_drape"},
    {Icon::AddDetail, draw_add_detail, "sandbox_add_detail"},
    {Icon::FlipEdge, draw_flip_edge, "sandbox_flip_edge"},
};

}  // namespace

std::span<const IconDrawing> garden_icons() { return kDrawings; }

}  // namespace qm::ui
