/*
 * Draws the icons for camera, view, face style and scene commands, each in a function that paints
 * shapes on an IconCanvas. Coordinates run to about 20 across and down, with y growing downwards.
 * Shapes painted later cover earlier ones, so the order of calls in a function is part of its
 * picture. A table at the end ties each picture to its icon and command ids, and the cube icons
 * share corner points, so a change to those alters several pictures at once.
 */
#include <cmath>
#include <utility>

#include "ui/icons/drawings.h"

namespace qm::ui {
namespace {

// Clockwise from the top corner. The inner corners complete parallelograms with these: the near
// one is at y = 6 + 6 - 2.5 = 9.5, the hidden one at y = 14 + 14 - 17.5 = 10.5.
constexpr Vec2 kCubeOutline[] = {{10, 2.5}, {17, 6}, {17, 14}, {10, 17.5}, {3, 14}, {3, 6}};
/// The cube's hidden corner, and the three that its edges run to.
constexpr Vec2 kHiddenCorner{10, 10.5};
constexpr Vec2 kHiddenEdgeEnds[] = {{10, 2.5}, {17, 14}, {3, 14}};

void visible_cube_edges(IconCanvas& c) {
  c.shape(kCubeOutline, kNoColour, c.ink);
  c.line({{3, 6}, {10, 9.5}, {17, 6}}, c.ink);
  c.line({{10, 9.5}, {10, 17.5}}, c.ink);
}

/// A cube of glass, with one of the faces that look away picked out.
void view_cube(IconCanvas& c, kit::Points back_face) {
  c.shape(back_face, c.accent, kNoColour);
  for (const Vec2 end : kHiddenEdgeEnds) c.dashed({kHiddenCorner, end}, c.muted);
  visible_cube_edges(c);
}

// The handle starts at the centre and the filled lens then covers its inner part, so no point on
// the rim has to be worked out.
void magnifier(IconCanvas& c, Vec2 centre, double radius, Vec2 handle_end) {
  c.line({centre, handle_end}, c.ink);
  c.circle(centre, radius, c.paper, c.ink);
}

void shiny_sphere(IconCanvas& c, Vec2 centre, double radius) {
  c.circle(centre, radius, c.accent_soft, c.ink);
  c.dot(centre - Vec2{0.33, 0.33} * radius, radius / 4, c.dark ? c.ink : c.paper);
}

// The ring is split so that the ball sits inside it: the far half goes first and is partly
// covered, the near half goes last. Leaving out 165 to 195 degrees keeps the arrow's end clear of
// the other half.
void draw_orbit(IconCanvas& c) {
  c.line(c.ellipse({10, 10}, {8, 3.5}, 195, 360), c.accent);
  c.circle({10, 10}, 4.5, c.paper, c.ink);
  c.arrow(c.ellipse({10, 10}, {8, 3.5}, 0, 165), c.accent);
}

void draw_pan(IconCanvas& c) {
  c.shape({{7, 18}, {5, 15}, {2, 11}, {3, 9.5}, {4.5, 10}, {6, 12}, {6, 9}, {17, 9}, {17, 14}, {15, 18}}, c.paper,
          c.ink);
  for (const Vec2 tip : {Vec2{6, 3.5}, {8.75, 2}, {11.5, 3}, {14.25, 5}})
    c.rect(tip, {tip.x + 2.75, 12}, c.paper, c.ink, 1.2);
  // Wipes out the fingers' lower edges at y = 12, which joins them to the palm. It stops short of
  // x = 6 and 17 to spare the outer outline.
  c.rect({6.8, 10.5}, {16.3, 14}, c.paper, kNoColour);
}

void draw_zoom(IconCanvas& c) {
  magnifier(c, {8.5, 8.5}, 6, {17.5, 17.5});
  c.line({{5.5, 8.5}, {11.5, 8.5}}, c.accent);
  c.line({{8.5, 5.5}, {8.5, 11.5}}, c.accent);
}

void draw_zoom_extents(IconCanvas& c) {
  for (const Vec2 way : {Vec2{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
    // For way (1, -1) the corner is (17.5, 2.5) and the arms reach back to (13.5, 2.5) and (17.5,
    // 6.5).
    const Vec2 corner = Vec2{10, 10} + way * 7.5;
    c.line({corner - Vec2{way.x * 4, 0}, corner, corner - Vec2{0, way.y * 4}}, c.accent);
  }
  magnifier(c, {9, 9}, 3.4, {14.5, 14.5});
}

void draw_zoom_window(IconCanvas& c) {
  c.dashed_rect({2.5, 2.5}, {14.5, 12.5}, c.accent);
  magnifier(c, {12, 12}, 4, {18, 18});
}

void draw_walk(IconCanvas& c) {
  c.line({{10, 12}, {8.5, 15}, {5.5, 18}}, c.ink);
  c.line({{10, 12}, {12.5, 14.5}, {13.5, 18}}, c.accent);
  c.line({{10.5, 6}, {10, 12}}, c.ink);
  c.line({{6, 11}, {7.5, 8.5}, {10.5, 7.5}, {12.5, 10}, {15, 11}}, c.ink);
  c.circle({11, 3.5}, 2, c.paper, c.ink);
}

void draw_position_camera(IconCanvas& c) {
  c.shape(c.path({{2, 17.5}}) + c.arc({6, 14}, 4, 180, 360) + c.path({{10, 17.5}}), c.paper, c.ink);
  c.circle({6, 5.5}, 3, c.paper, c.ink);
  c.arrow({{11, 5.5}, {19, 5.5}}, c.accent);
}

void draw_look_around(IconCanvas& c) {
  // At t = 0.5 the upper lid is at y = 13.5 - 4 = 9.5. The second call runs back from 17 to 3 with
  // a negative bulge, reaching 17.5, so the two join into one closed outline.
  const auto lid = [&](double from, double to, double bulge) {
    return c.curve(16, [&](double t) { return Vec2{from + (to - from) * t, 13.5 - bulge * std::sin(kPi * t)}; });
  };
  c.shape(lid(3, 17, 4) + lid(17, 3, -4), c.paper, c.ink);
  c.dot({10, 13.5}, 2, c.ink);
  c.arrow(c.arc({10, 12}, 8, 215, 330), c.accent);
}

void draw_view_iso(IconCanvas& c) { c.shaded_cube(); }

// This and the next two each put the accent in a different argument of cube, and give the others
// the same light, middle or dark shade by position.
void draw_view_top(IconCanvas& c) { c.cube(c.accent, c.shade_mid, c.shade_dark); }

void draw_view_front(IconCanvas& c) { c.cube(c.shade_light, c.accent, c.shade_dark); }

void draw_view_right(IconCanvas& c) { c.cube(c.shade_light, c.shade_mid, c.accent); }

// The three faces that look away meet at kHiddenCorner, so it is a corner of the polygon here and
// in the left and bottom views.
void draw_view_back(IconCanvas& c) { view_cube(c, {{10, 2.5}, {17, 6}, {17, 14}, kHiddenCorner}); }

void draw_view_left(IconCanvas& c) { view_cube(c, {{10, 2.5}, {3, 6}, {3, 14}, kHiddenCorner}); }

void draw_view_bottom(IconCanvas& c) { view_cube(c, {kHiddenCorner, {17, 14}, {10, 17.5}, {3, 14}}); }

// The handle marks the vanishing point (18, 2). Each back corner lies 0.4 of the way to it from a
// front corner: (2, 9) goes to 2 + 0.4 * 16 = 8.4 and 9 - 0.4 * 7 = 6.2. Moving one corner alone
// breaks the convergence.
void draw_perspective(IconCanvas& c) {
  c.dashed({{18, 2}, {8.4, 6.2}}, c.muted);
  c.dashed({{18, 2}, {13.8, 11.6}}, c.muted);
  c.shape({{2, 9}, {8.4, 6.2}, {13.8, 6.2}, {11, 9}}, c.shade_light, c.ink);
  c.shape({{11, 9}, {13.8, 6.2}, {13.8, 11.6}, {11, 18}}, c.shade_dark, c.ink);
  c.rect({2, 9}, {11, 18}, c.shade_mid, c.ink);
  c.handle({18, 2}, c.accent);
}

// Each back corner is its front corner moved by (5, -5), so the depth edges stay parallel.
void draw_parallel_projection(IconCanvas& c) {
  c.shape({{2.5, 7.5}, {7.5, 2.5}, {17.5, 2.5}, {12.5, 7.5}}, c.shade_light, c.ink);
  c.shape({{12.5, 7.5}, {17.5, 2.5}, {17.5, 12.5}, {12.5, 17.5}}, c.shade_dark, c.ink);
  c.rect({2.5, 7.5}, {12.5, 17.5}, c.shade_mid, c.ink);
}

void draw_two_point_perspective(IconCanvas& c) {
  c.dashed({{1.5, 10}, {18.5, 10}}, c.muted);
  c.shape({{10, 3}, {10, 17}, {5, 13.5}, {5, 6.5}}, c.shade_mid, c.ink);
  c.shape({{10, 3}, {15, 6.5}, {15, 13.5}, {10, 17}}, c.shade_dark, c.ink);
  for (const double x : {1.5, 18.5}) c.handle({x, 10}, c.accent);
}

void draw_x_ray(IconCanvas& c) {
  c.shape(kCubeOutline, kit::faded(c.accent_soft, 0.55), kNoColour);
  for (const Vec2 end : kHiddenEdgeEnds) c.line({kHiddenCorner, end}, c.muted);
  visible_cube_edges(c);
}

void draw_wireframe(IconCanvas& c) {
  for (const Vec2 end : kHiddenEdgeEnds) c.line({kHiddenCorner, end}, c.ink);
  visible_cube_edges(c);
}

void draw_hidden_line(IconCanvas& c) { c.cube(c.paper, c.paper, c.paper); }

void draw_shaded(IconCanvas& c) { c.cube(c.tint(c.accent, 0.25), c.tint(c.accent, 0.5), c.tint(c.accent, 0.75)); }

void draw_textured(IconCanvas& c) {
  c.cube(c.tint(c.pink, 0.4), c.tint(c.pink, 0.75), c.pink);
  // Splits the two side faces into rows at half height; the short lines that follow divide only
  // the upper row.
  c.line({{3, 10}, {10, 13.5}, {17, 10}}, c.ink);
  for (const double x : {6.5, 13.5}) c.line({{x, 7.75}, {x, 11.75}}, c.ink);
}

void draw_monochrome(IconCanvas& c) {
  // More ink lightens a face where ink is the lighter colour and darkens it where it is not, so
  // the order of the shares turns round with c.dark.
  const auto grey = [&](double on_dark, double on_light) { return c.tint(c.ink, c.dark ? on_dark : on_light); };
  c.cube(grey(0.55, 0.3), grey(0.4, 0.45), grey(0.25, 0.6));
}

void draw_styles(IconCanvas& c) {
  c.shaded_cube();
  c.shape({{10, 1.8}, {17.7, 5.6}, {17.7, 14.4}, {10, 18.2}, {2.3, 14.4}, {2.3, 5.6}}, kNoColour, c.accent);
  c.shape(kCubeOutline, kNoColour, c.accent);
}

void draw_sun(IconCanvas& c) {
  for (int ray = 0; ray < 8; ++ray) {
    const Vec2 way{std::cos(ray * kPi / 4), std::sin(ray * kPi / 4)};
    c.line({Vec2{10, 10} + way * 6, Vec2{10, 10} + way * 8.4}, c.ink);
  }
  c.circle({10, 10}, 3.5, c.yellow, c.ink);
}

void draw_fog(IconCanvas& c) {
  for (const auto& [start, colour] :
       {std::pair{Vec2{2.5, 5.5}, c.muted}, {Vec2{4, 10}, c.ink}, {Vec2{2.5, 14.5}, c.muted}}) {
    c.line(c.curve(16, [from = start](double t) { return from + Vec2{13.5 * t, std::sin(3 * kPi * t)}; }), colour);
  }
}

void draw_render(IconCanvas& c) {
  c.shape(c.ellipse({11, 16}, {7.5, 2.4}), c.dark ? c.shade_mid : c.shade_dark, kNoColour);
  shiny_sphere(c, {10, 9}, 6.5);
}

void draw_environment(IconCanvas& c) {
  shiny_sphere(c, {10, 13.5}, 5);
  c.arrow({{1.5, 1.5}, {8.5, 8}}, c.yellow);
  c.arrow({{11.5, 8}, {18.5, 1.5}}, c.yellow);
}

void draw_match_photo(IconCanvas& c) {
  c.rect({1.5, 3.5}, {18.5, 16.5}, c.paper, c.ink, 1.5);
  c.shape({{3, 15.5}, {8, 8}, {11.5, 12.5}, {13.5, 10.5}, {17, 15.5}}, c.green_soft, kNoColour);
  c.dot({14.5, 7}, 1.75, c.yellow);
  c.line({{3, 10}, {10, 14.5}}, c.red);
  c.line({{10, 14.5}, {17, 11}}, c.green);
}

// Ids are parted by spaces. A list that goes on over several literals needs a space at the end of
// each but the last, or two ids would join into one.
constexpr IconDrawing kDrawings[] = {
    {Icon::Orbit, draw_orbit, "orbit"},
    {Icon::Pan, draw_pan, "pan"},
    {Icon::Zoom, draw_zoom, "zoom"},
    {Icon::ZoomExtents, draw_zoom_extents, "zoom_extents"},
    {Icon::ZoomWindow, draw_zoom_window, "zoom_window"},
    {Icon::Walk, draw_walk, "walk"},
    {Icon::PositionCamera, draw_position_camera, "position_camera"},
    {Icon::LookAround, draw_look_around, "look_around"},
    {Icon::ViewIso, draw_view_iso, "view_iso"},
    {Icon::ViewTop, draw_view_top, "view_top"},
    {Icon::ViewFront, draw_view_front, "view_front"},
    {Icon::ViewRight, draw_view_right, "view_right"},
    {Icon::ViewBack, draw_view_back, "view_back"},
    {Icon::ViewLeft, draw_view_left, "view_left"},
    {Icon::ViewBottom, draw_view_bottom, "view_bottom"},
    {Icon::Perspective, draw_perspective, "field_of_view perspective"},
    {Icon::ParallelProjection, draw_parallel_projection, "parallel_projection"},
    {Icon::TwoPointPerspective, draw_two_point_perspective, "two_point_perspective"},
    {Icon::XRay, draw_x_ray, "face_style_xray"},
    {Icon::Wireframe, draw_wireframe, "face_style_wireframe"},
    {Icon::HiddenLine, draw_hidden_line, "face_style_hidden_line"},
    {Icon::Shaded, draw_shaded, "face_style_shaded"},
    {Icon::Textured, draw_textured, "face_style_shaded_with_textures"},
    {Icon::Monochrome, draw_monochrome, "face_style_monochrome"},
    {Icon::Styles, draw_styles, "panel_styles styles toggle_back_edges toggle_edges toggle_profiles toggle_tag_dashes"},
    {Icon::Sun, draw_sun, "panel_shadows shadows sun_hours toggle_shadows"},
    {Icon::Fog, draw_fog, "fog_settings panel_fog toggle_fog"},
    {Icon::Render, draw_render, "render_start render_window"},
    {Icon::Environment, draw_environment,
     "environment face_style_realistic panel_environment toggle_path_traced_preview"},
    {Icon::MatchPhoto, draw_match_photo,
     "match_photo_cancel match_photo_done match_photo_edit match_photo_new match_photo_project_textures "
     "panel_match_photo zoom_to_photo"},
};

}  // namespace

// The index in icon.cpp keeps pointers to these entries, which works because the table has static
// storage.
std::span<const IconDrawing> view_icons() { return kDrawings; }

}  // namespace qm::ui
