/*
 * Draws the icons for the selection, drawing, measuring and section tools and lists them with
 * their command ids. The functions share one visual scheme: the resulting shape in ink or paper,
 * guides dashed or muted, and accent handles on the points that define the shape. Many handle
 * positions are written out by hand to match the ends of an arc or the corners of a shape, so the
 * two must be changed together. Shapes are layered in call order on a canvas of about 20 units
 * with y downwards, and angles therefore turn clockwise on screen.
 */
#include <cmath>
#include <utility>

#include "ui/icons/drawings.h"

namespace qm::ui {
namespace {

// Callers draw their handles last, so that the marks lie on top of the outline they belong to.
void handles(IconCanvas& c, kit::Points points) {
  for (const Vec2 point : points) c.handle(point, c.accent);
}

void draw_select(IconCanvas& c) {
  c.shape({{5.5, 2.5}, {5.5, 15.5}, {8.5, 12.5}, {10.8, 17.5}, {12.8, 16.6}, {10.6, 11.6}, {14.5, 11.5}}, c.paper,
          c.ink);
}

void draw_lasso(IconCanvas& c) {
  c.dashed(c.ellipse({10.5, 8}, {7, 5}), c.accent);
  c.circle({6, 12.5}, 1.5, c.paper, c.ink);
  // The tail starts at y 14, the lowest point of the knot above it (12.5 + 1.5).
  c.line({{6, 14}, {6.5, 16}, {4, 18}}, c.ink);
}

void draw_select_all(IconCanvas& c) {
  c.dashed_rect({2.5, 2.5}, {17.5, 17.5}, c.accent);
  c.rect({6.5, 6.5}, {13.5, 13.5}, c.accent_soft, c.ink);
}

// Has the same geometry as `draw_select_all` and differs only in colour, so keep the two in step.
void draw_select_none(IconCanvas& c) {
  c.dashed_rect({2.5, 2.5}, {17.5, 17.5}, c.muted);
  c.rect({6.5, 6.5}, {13.5, 13.5}, c.paper, c.ink);
}

void draw_invert_selection(IconCanvas& c) {
  c.dashed_rect({2.5, 2.5}, {17.5, 17.5}, c.accent);
  c.shape({{5.5, 5.5}, {14.5, 5.5}, {5.5, 14.5}}, c.accent_soft, c.ink);
  c.shape({{14.5, 5.5}, {14.5, 14.5}, {5.5, 14.5}}, c.paper, c.ink);
}

void draw_eraser(IconCanvas& c) {
  c.line({{6, 17.5}, {17.5, 17.5}}, c.muted);
  c.shape({{6.5, 8.5}, {12.5, 2.5}, {18.5, 8.5}, {12.5, 14.5}}, c.accent, c.ink);
  c.shape({{6.5, 8.5}, {12.5, 14.5}, {9.5, 17.5}, {6.5, 17.5}, {2, 13}}, c.pink, c.ink);
}

void draw_paint(IconCanvas& c) {
  c.line(c.arc({9, 8}, 5, 180, 360), c.ink);
  // The pail's sides start at x 3.5 and 14.5, the two ends of the rim ellipse drawn next (9 ±
  // 5.5). The sweep from 180 down to 0 passes through 90, which is the bottom here, so the base
  // bulges downwards.
  c.shape(c.path({{3.5, 8.5}}) + c.ellipse({9, 15.5}, {4.5, 2}, 180, 0) + c.path({{14.5, 8.5}}), c.paper, c.ink);
  c.shape(c.ellipse({9, 8.5}, {5.5, 1.75}), c.pink, c.ink);
  // The drop is an arc round the underside, from upper right to upper left, closed by the point
  // above it.
  c.shape(c.arc({17, 14.5}, 1.75, -40, 220) + c.path({{17, 10.5}}), c.pink, kNoColour);
}

void draw_line(IconCanvas& c) {
  c.line({{3.5, 17.5}, {17.5, 17.5}}, c.accent);
  c.shape({{4.5, 11.5}, {11.5, 4.5}, {15.5, 8.5}, {8.5, 15.5}}, c.yellow, c.ink);
  c.shape({{11.5, 4.5}, {14.5, 1.5}, {18.5, 5.5}, {15.5, 8.5}}, c.pink, c.ink);
  c.shape({{4.5, 11.5}, {8.5, 15.5}, {2.5, 17.5}}, c.paper, c.ink);
  // The lead covers the end of the paper tip: its upper corners are the midpoints of the tip's two
  // long sides, for example {3.5, 14.5} between {4.5, 11.5} and {2.5, 17.5}.
  c.shape({{3.5, 14.5}, {5.5, 16.5}, {2.5, 17.5}}, c.ink, kNoColour);
}

void draw_freehand(IconCanvas& c) {
  // The swing shrinks from 4.5 to about 2.9 as t goes from 0 to 1, while x goes from 3.5 to 16.5.
  // The handles call the same function, so they stay on the ends of the stroke if the formula
  // changes.
  const auto wave = [](double t) { return Vec2{13 * t + 3.5, 10 + 4.5 * (1 - 0.35 * t) * std::sin(-7 * t)}; };
  c.line(c.curve(32, wave), c.ink);
  handles(c, {wave(0), wave(1)});
}

void draw_rectangle(IconCanvas& c) {
  c.rect({3.5, 5.5}, {16.5, 14.5}, c.paper, c.ink);
  handles(c, {{3.5, 14.5}, {16.5, 5.5}});
}

void draw_rotated_rectangle(IconCanvas& c) {
  c.shape({{2.5, 10.5}, {13.5, 3.5}, {17.5, 9.5}, {6.5, 16.5}}, c.paper, c.ink);
  handles(c, {{6.5, 16.5}, {17.5, 9.5}, {13.5, 3.5}});
}

void draw_circle(IconCanvas& c) {
  c.circle({10, 10}, 7, c.paper, c.ink);
  c.line({{10, 10}, {17, 10}}, c.accent);
  c.handle({10, 10}, c.accent);
}

void draw_polygon(IconCanvas& c) {
  c.shape({{10, 2}, {17, 6}, {17, 14}, {10, 18}, {3, 14}, {3, 6}}, c.paper, c.ink);
  c.line({{10, 10}, {10, 2}}, c.accent);
  c.handle({10, 10}, c.accent);
}

void draw_arc(IconCanvas& c) {
  c.dashed({{4, 4}, {4, 16}, {16, 16}}, c.muted);
  // With centre {4, 16} and radius 12, 270 degrees is {4, 4} and 360 is {16, 16}, which are the
  // outer two handles.
  c.line(c.arc({4, 16}, 12, 270, 360), c.ink);
  handles(c, {{4, 4}, {4, 16}, {16, 16}});
}

void draw_two_point_arc(IconCanvas& c) {
  c.dashed({{3, 14}, {17, 14}}, c.muted);
  c.dashed({{10, 14}, {10, 7}}, c.muted);
  c.line(c.arc({10, 14}, 7, 180, 360), c.ink);
  handles(c, {{3, 14}, {17, 14}});
}

void draw_three_point_arc(IconCanvas& c) {
  c.line(c.arc({10, 11.5}, 6.5, 150, 390), c.ink);
  // These points follow the arc by hand: its left end is at x 10 + 6.5 · cos 150° ≈ 4.4 and y 11.5
  // + 6.5 · sin 150° = 14.75.
  handles(c, {{4.4, 14.75}, {10, 4.75}, {16, 14.75}});
}

void draw_pie(IconCanvas& c) {
  // Starting the path at the centre makes the closed outline a wedge; the arc alone would close
  // along its chord.
  c.shape(c.path({{4, 16}}) + c.arc({4, 16}, 12, 270, 360), c.paper, c.ink);
  c.handle({4, 16}, c.accent);
}

void draw_tape_measure(IconCanvas& c) {
  c.dashed({{2, 17.5}, {18.5, 17.5}}, c.muted);
  c.rect({7.5, 10.5}, {18.5, 14.5}, c.yellow, c.ink);
  // The case drawn next reaches x 13 (7.5 + 5.5), so the ticks start beyond it. Both numbers must
  // be doubles, because a braced list with 13.5 and 16 has no single element type.
  for (const double x : {13.5, 16.0}) c.line({{x, 10.5}, {x, 12.5}}, c.ink);
  c.circle({7.5, 8.5}, 5.5, c.paper, c.ink);
  c.dot({7.5, 8.5}, 2, c.accent);
}

void draw_protractor(IconCanvas& c) {
  c.shape(c.arc({10, 15}, 7.5, 180, 360), c.paper, c.ink);
  c.line(c.arc({10, 15}, 4, 180, 360), c.muted);
  c.line({{10, 15}, {16.5, 4}}, c.accent);
  c.handle({10, 15}, c.accent);
}

void draw_dimension(IconCanvas& c) {
  for (const double x : {2.5, 17.5}) {
    c.line({{x, 7.5}, {x, 17.5}}, c.ink);
    // Both arrows start at the middle, so together they look like one line with a head at each
    // end.
    c.arrow({{10, 12.5}, {x, 12.5}}, c.accent);
  }
  c.line({{6.5, 5.5}, {13.5, 5.5}}, c.ink);
}

void draw_text(IconCanvas& c) {
  c.line({{8.5, 10.5}, {3.5, 16.5}}, c.ink);
  c.rect({6.5, 2.5}, {18.5, 10.5}, c.paper, c.ink, 1.5);
  c.line({{9.5, 6.5}, {15.5, 6.5}}, c.ink);
  c.handle({3.5, 16.5}, c.accent);
}

void draw_text3d(IconCanvas& c) {
  // The accent copy, moved right and up, is drawn first so that the ink letter lies in front of
  // it. The crossbar ends just inside the legs, which are at x 4.5 and 12.5 at that height.
  for (const auto& [shift, colour] : {std::pair{Vec2{3, -1.5}, c.accent}, {Vec2{}, c.ink}}) {
    c.line({Vec2{2.5, 17.5} + shift, Vec2{8.5, 4} + shift, Vec2{14.5, 17.5} + shift}, colour);
    c.line({Vec2{4.7, 13} + shift, Vec2{12.3, 13} + shift}, colour);
  }
}

void draw_axes(IconCanvas& c) {
  c.arrow({{4.5, 15.5}, {15, 6.5}}, c.green);
  c.arrow({{4.5, 15.5}, {18.5, 15.5}}, c.red);
  c.arrow({{4.5, 15.5}, {4.5, 1.5}}, c.blue);
  c.handle({4.5, 15.5}, c.ink);
}

void draw_section_plane(IconCanvas& c) {
  // The post comes before the plane, which hides its upper end, and the arrow comes after, rising
  // from the plane's centre at {10, 11.5}.
  c.line({{10, 13}, {10, 18}}, c.ink);
  c.shape({{6.5, 8.5}, {18.5, 8.5}, {13.5, 14.5}, {1.5, 14.5}}, c.accent_soft, c.accent);
  c.arrow({{10, 11.5}, {10, 1.5}}, c.ink);
}

// Ids are separated by spaces and adjacent string literals are joined without one, so a literal
// that continues on the next row must end with a space.
constexpr IconDrawing kDrawings[] = {
    {Icon::Select, draw_select, "select"},
    {Icon::Lasso, draw_lasso, "lasso"},
    {Icon::SelectAll, draw_select_all, "select_all"},
    {Icon::SelectNone, draw_select_none, "select_none"},
    {Icon::InvertSelection, draw_invert_selection, "invert_selection"},
    {Icon::Eraser, draw_eraser, "eraser"},
    {Icon::Paint, draw_paint, "paint"},
    {Icon::Line, draw_line, "line"},
    {Icon::Freehand, draw_freehand, "freehand"},
    {Icon::Rectangle, draw_rectangle, "rectangle"},
    {Icon::RotatedRectangle, draw_rotated_rectangle, "rotated_rectangle"},
    {Icon::Circle, draw_circle, "circle"},
    {Icon::Polygon, draw_polygon, "polygon"},
    {Icon::Arc, draw_arc, "arc"},
    {Icon::TwoPointArc, draw_two_point_arc, "two_point_arc"},
    {Icon::ThreePointArc, draw_three_point_arc, "three_point_arc"},
    {Icon::Pie, draw_pie, "pie"},
    {Icon::TapeMeasure, draw_tape_measure, "tape_measure"},
    {Icon::Protractor, draw_protractor, "protractor"},
    {Icon::Dimension, draw_dimension, "dimension"},
    {Icon::Text, draw_text, "text"},
    {Icon::Text3d, draw_text3d, "text3d"},
    {Icon::Axes, draw_axes, "axes toggle_axes"},
    {Icon::SectionPlane, draw_section_plane,
     "export_section_slice section_activate section_flip section_plane toggle_section_cuts toggle_section_fill "
     "toggle_section_planes"},
};

}  // namespace

std::span<const IconDrawing> drawing_tool_icons() { return kDrawings; }

}  // namespace qm::ui
