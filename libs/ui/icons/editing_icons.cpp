/*
 * Draws the icons for moving, reshaping, grouping, combining, hiding, locking and clipboard
 * commands, and lists them with their command ids. Related icons are built from shared parts: the
 * solid tools from two overlapping squares, show and hide from one eyelid curve, lock and unlock
 * from one padlock body, and redo from a mirrored undo. A change to such a part therefore shows in
 * several icons. Within a function later shapes cover earlier ones, and y grows downwards, so a
 * larger y is lower on screen.
 */
#include <cmath>

#include "ui/icons/drawings.h"

namespace qm::ui {
namespace {

/// Two overlapping squares, and the shapes that the solid tools make of them.
constexpr Vec2 kUnion[] = {{2.5, 2.5},   {12.5, 2.5}, {12.5, 7.5}, {17.5, 7.5},
                           {17.5, 17.5}, {7.5, 17.5}, {7.5, 12.5}, {2.5, 12.5}};
// The second square, from 7.5 to 17.5, without the overlap that ends at 12.5. The last point,
// {12.5, 12.5}, is the inner corner of the notch.
constexpr Vec2 kRemainder[] = {{12.5, 7.5}, {17.5, 7.5}, {17.5, 17.5}, {7.5, 17.5}, {7.5, 12.5}, {12.5, 12.5}};

/// Half of an eye's outline; a negative `bulge` gives the other half, running back.
IconPath eyelid(const IconCanvas& c, double bulge) {
  // With `bulge` 5.5 the curve runs left to right and peaks at {10, 4.5}; with -5.5 it runs right
  // to left through {10, 15.5}. Both ends lie at y 10, so adding the two paths gives one closed
  // outline without a crossing.
  return c.curve(20, [&](double t) {
    return Vec2{bulge > 0 ? 2.5 + 15 * t : 17.5 - 15 * t, 10 - bulge * std::sin(kPi * t)};
  });
}

// The body is 11 wide with the keyhole at its middle, so `left` decides where the shackle must go.
// Callers draw the shackle first and let the body cover its foot.
void padlock_body(IconCanvas& c, double left, Rgba8 body, Rgba8 keyhole) {
  c.rect({left, 9.5}, {left + 11, 17.5}, body, c.ink, 1.5);
  c.dot({left + 5.5, 13.5}, 1.5, keyhole);
}

void draw_push_pull(IconCanvas& c) {
  c.shape({{10, 6.5}, {17, 10}, {10, 13.5}, {3, 10}}, c.accent_soft, c.ink);
  c.shape({{3, 10}, {10, 13.5}, {10, 17.5}, {3, 14}}, c.shade_mid, c.ink);
  c.shape({{10, 13.5}, {17, 10}, {17, 14}, {10, 17.5}}, c.shade_dark, c.ink);
  c.arrow({{10, 10}, {10, 2}}, c.accent);
}

void draw_follow_me(IconCanvas& c) {
  c.rect({2.5, 11.5}, {8.5, 17.5}, c.paper, c.ink);
  c.arrow({{5.5, 11.5}, {5.5, 5}, {17.5, 5}}, c.accent);
}

void draw_move(IconCanvas& c) {
  // The four shafts meet at the centre, where the handle drawn afterwards covers the join.
  for (const Vec2 tip : {Vec2{10, 1}, {10, 19}, {1, 10}, {19, 10}}) c.arrow({{10, 10}, tip}, c.accent);
  c.handle({10, 10}, c.ink);
}

void draw_rotate(IconCanvas& c) {
  c.rect({7, 7}, {13, 13}, c.paper, c.ink);
  // Sweeps 275 degrees clockwise, from upper right round the bottom to upper left, which leaves a
  // gap at the top.
  c.arrow(c.arc({10, 10}, 7, -60, 215), c.accent);
}

void draw_scale(IconCanvas& c) {
  c.dashed_rect({2.5, 2.5}, {17.5, 17.5}, c.muted);
  c.rect({2.5, 10.5}, {9.5, 17.5}, c.paper, c.ink);
  c.arrow({{8, 12}, {17.5, 2.5}}, c.accent);
}

void draw_offset(IconCanvas& c) {
  c.rect({2.5, 3.5}, {17.5, 16.5}, c.paper, c.ink);
  // The inset is 4 units on every side, and leaving out the fill keeps the paper below visible.
  c.rect({6.5, 7.5}, {13.5, 12.5}, kNoColour, c.accent);
}

void draw_flip(IconCanvas& c) {
  c.dashed({{10, 1.5}, {10, 19}}, c.accent);
  c.shape({{7, 4.5}, {7, 15.5}, {1.5, 15.5}}, c.paper, c.ink);
  c.shape({{13, 4.5}, {13, 15.5}, {18.5, 15.5}}, c.accent_soft, c.ink);
}

void draw_intersect_faces(IconCanvas& c) {
  c.shaded_cube();
  // The inner edge of this band follows the seam drawn next, through {3, 10}, {10, 13.5} and {17,
  // 10}, so the band seems to pass round the front of the cube. Change the points in both places.
  c.shape({{0.5, 10.5}, {3, 9}, {3, 10}, {10, 13.5}, {17, 10}, {17, 9}, {19.5, 10.5}, {10, 16}},
          kit::faded(c.accent_soft, 0.7), c.muted);
  c.line({{3, 10}, {10, 13.5}, {17, 10}}, c.accent);
}

void draw_reverse_faces(IconCanvas& c) {
  c.rect({2.5, 10.5}, {8.5, 17.5}, c.paper, c.ink);
  c.rect({11.5, 10.5}, {17.5, 17.5}, c.accent_soft, c.ink);
  c.arrow(c.arc({10, 8.5}, 5.5, 190, 360), c.accent);
}

void draw_soften_edges(IconCanvas& c) {
  c.shape(c.arc({10, 14}, 8, 180, 360), c.paper, c.ink);
  for (const Vec2 rim : {Vec2{4.5, 8.5}, {10, 6}, {15.5, 8.5}}) c.dashed({rim, {10, 14}}, c.muted);
}

void draw_weld_edges(IconCanvas& c) {
  c.line(c.arc({6.5, 10}, 4, 180, 360), c.ink);
  // The first arc goes over the top and ends at {10.5, 10}. This one starts there and, because its
  // angle falls from 180 to 0, goes under, so the two make an S with the handle on the joint.
  c.line(c.arc({14.5, 10}, 4, 180, 0), c.ink);
  c.handle({10.5, 10}, c.accent);
}

void draw_group(IconCanvas& c) {
  c.rect({2.5, 2.5}, {17.5, 17.5}, kNoColour, c.ink, 2);
  c.rect({5.5, 5.5}, {11.5, 11.5}, c.paper, c.ink);
  c.circle({12, 12}, 3, c.paper, c.ink);
}

void draw_component(IconCanvas& c) {
  c.shaded_cube();
  c.circle({15, 15}, 3.5, c.accent, c.accent);
  c.line({{12.8, 15}, {17.2, 15}}, c.paper);
  c.line({{15, 12.8}, {15, 17.2}}, c.paper);
}

void draw_edit_group(IconCanvas& c) {
  c.dashed_rect({1.5, 1.5}, {18.5, 18.5}, c.accent);
  // The three faces meet at {10, 9.5}; each shared corner is repeated in the faces that touch it,
  // so move them together.
  c.shape({{10, 4.5}, {15, 7}, {10, 9.5}, {5, 7}}, c.shade_light, c.ink);
  c.shape({{5, 7}, {10, 9.5}, {10, 15.5}, {5, 13}}, c.shade_mid, c.ink);
  c.shape({{10, 9.5}, {15, 7}, {15, 13}, {10, 15.5}}, c.shade_dark, c.ink);
}

void draw_explode(IconCanvas& c) {
  // Each direction gives an arrow from 4.5 to 8.5 units out along both axes: {1, -1} runs from
  // {14.5, 5.5} to {18.5, 1.5}. The box reaches only 2.5 from the centre, so the arrows start
  // clear of it.
  for (const Vec2 way : {Vec2{1, 1}, {1, -1}, {-1, 1}, {-1, -1}})
    c.arrow({Vec2{10, 10} + way * 4.5, Vec2{10, 10} + way * 8.5}, c.accent);
  c.rect({7.5, 7.5}, {12.5, 12.5}, c.paper, c.ink);
}

void draw_outer_shell(IconCanvas& c) {
  c.shape(kUnion, c.paper, c.accent);
  // These dashes are the edges that each square hides inside the other. They stop 1 unit short of
  // the outline so that they don't run into it.
  c.dashed({{12.5, 8.5}, {12.5, 12.5}, {8.5, 12.5}}, c.muted);
  c.dashed({{7.5, 11.5}, {7.5, 7.5}, {11.5, 7.5}}, c.muted);
}

void draw_solid_union(IconCanvas& c) { c.shape(kUnion, c.accent_soft, c.ink); }

void draw_solid_subtract(IconCanvas& c) {
  c.dashed_rect({2.5, 2.5}, {12.5, 12.5}, c.muted);
  c.shape(kRemainder, c.accent_soft, c.ink);
}

// Uses the same remainder as `draw_solid_subtract`, but the cutting square is drawn solid because
// it stays, where the other icon dashes it.
void draw_solid_trim(IconCanvas& c) {
  c.shape(kRemainder, c.accent_soft, c.ink);
  c.rect({2.5, 2.5}, {12.5, 12.5}, c.paper, c.ink);
}

void draw_solid_intersect(IconCanvas& c) {
  c.dashed_rect({2.5, 2.5}, {12.5, 12.5}, c.muted);
  c.dashed_rect({7.5, 7.5}, {17.5, 17.5}, c.muted);
  c.rect({7.5, 7.5}, {12.5, 12.5}, c.accent_soft, c.ink);
}

void draw_solid_split(IconCanvas& c) {
  // The two L-shaped pieces are moved outwards from the squares' positions, which leaves a gap of
  // 2 units to the overlap in the middle, for example from x 5.5 to 7.5.
  c.shape({{1.5, 1.5}, {11.5, 1.5}, {11.5, 5.5}, {5.5, 5.5}, {5.5, 11.5}, {1.5, 11.5}}, c.paper, c.ink);
  c.shape({{18.5, 18.5}, {8.5, 18.5}, {8.5, 14.5}, {14.5, 14.5}, {14.5, 8.5}, {18.5, 8.5}}, c.paper, c.ink);
  c.rect({7.5, 7.5}, {12.5, 12.5}, c.accent_soft, c.ink);
}

void draw_show(IconCanvas& c) {
  c.shape(eyelid(c, 5.5) + eyelid(c, -5.5), c.paper, c.ink);
  c.dot({10, 10}, 2.5, c.ink);
}

// Keeps the outline of `draw_show` but leaves the iris unfilled; the stroke comes last so that it
// crosses everything.
void draw_hide(IconCanvas& c) {
  c.shape(eyelid(c, 5.5) + eyelid(c, -5.5), c.paper, c.ink);
  c.circle({10, 10}, 2.5, c.paper, c.ink);
  c.line({{3.5, 16.5}, {16.5, 3.5}}, c.ink);
}

void draw_lock(IconCanvas& c) {
  // The arc spans x 6.6 to 13.4, centred over the body at 4.5 + 5.5 = 10, and both legs go down to
  // the body's top at y 9.5.
  c.line(c.path({{6.5, 9.5}}) + c.arc({10, 6}, 3.4, 180, 360) + c.path({{13.4, 9.5}}), c.ink);
  padlock_body(c, 4.5, c.accent, c.paper);
}

void draw_unlock(IconCanvas& c) {
  // Only the left leg reaches the body. The arc stops 15 degrees past its right end, at about y
  // 6.4, and so hangs open above the body's top.
  c.line(c.path({{10.5, 9.5}}) + c.arc({14, 5.5}, 3.4, 180, 375), c.ink);
  padlock_body(c, 2.5, c.paper, c.ink);
}

void draw_undo(IconCanvas& c) {
  // The angle falls from 0 to -180, which takes the arc over the top from right to left; the last
  // point makes the arrow end downwards at the left.
  c.arrow(c.path({{16.5, 16.5}}) + c.arc({10.5, 11}, 6, 0, -180) + c.path({{4.5, 16.5}}), c.ink);
}

void draw_redo(IconCanvas& c) {
  // This must come before the drawing, since it changes only the shapes that follow.
  c.mirror();
  draw_undo(c);
}

void draw_cut(IconCanvas& c) {
  c.line({{7, 12.5}, {14, 2}}, c.ink);
  c.line({{13, 12.5}, {6, 2}}, c.ink);
  // The rings come after the blades and cover their lower ends.
  c.circle({5.5, 14.5}, 3, c.paper, c.ink);
  c.circle({14.5, 14.5}, 3, c.paper, c.ink);
}

void draw_copy(IconCanvas& c) {
  c.rect({3.5, 2.5}, {12.5, 13.5}, c.paper, c.ink, 1.5);
  c.rect({7.5, 6.5}, {16.5, 17.5}, c.paper, c.ink, 1.5);
}

void draw_paste(IconCanvas& c) {
  c.rect({3.5, 3.5}, {14.5, 16.5}, c.orange, c.ink, 1.5);
  c.rect({6.5, 1.5}, {11.5, 5.5}, c.paper, c.ink, 1);
  c.rect({8.5, 8.5}, {17.5, 18.5}, c.paper, c.ink, 1);
  for (const double y : {11.5, 14.5}) c.line({{11, y}, {15, y}}, c.muted);
}

void draw_delete(IconCanvas& c) {
  // The outline goes round clockwise, two outer corners for each arm and then one notch 2 units
  // from the centre, so the order of the points matters.
  c.shape({{5.5, 3.5},
           {10, 8},
           {14.5, 3.5},
           {16.5, 5.5},
           {12, 10},
           {16.5, 14.5},
           {14.5, 16.5},
           {10, 12},
           {5.5, 16.5},
           {3.5, 14.5},
           {8, 10},
           {3.5, 5.5}},
          c.red, kNoColour);
}

// The rows hold plain function pointers, so a draw function must keep the signature
// `void(IconCanvas&)` and take whatever else it needs from the canvas.
constexpr IconDrawing kDrawings[] = {
    {Icon::PushPull, draw_push_pull, "pushpull"},
    {Icon::FollowMe, draw_follow_me, "follow_me"},
    {Icon::Move, draw_move, "move"},
    {Icon::Rotate, draw_rotate, "rotate"},
    {Icon::Scale, draw_scale, "reset_scale scale"},
    {Icon::Offset, draw_offset, "offset"},
    {Icon::Flip, draw_flip, "flip"},
    {Icon::IntersectFaces, draw_intersect_faces,
     "intersect_with_context intersect_with_model intersect_with_selection"},
    {Icon::ReverseFaces, draw_reverse_faces, "orient_faces reverse_faces"},
    {Icon::SoftenEdges, draw_soften_edges, "panel_soften_edges soften_edges soften_smooth unsoften_edges"},
    {Icon::WeldEdges, draw_weld_edges, "weld_edges"},
    {Icon::Group, draw_group, "make_group panel_components"},
    {Icon::Component, draw_component, "component_options make_component make_unique"},
    {Icon::EditGroup, draw_edit_group, "close_group edit_group"},
    {Icon::Explode, draw_explode, "explode explode_curve"},
    {Icon::OuterShell, draw_outer_shell, "outer_shell"},
    {Icon::SolidUnion, draw_solid_union, "solid_union"},
    {Icon::SolidSubtract, draw_solid_subtract, "solid_subtract"},
    {Icon::SolidTrim, draw_solid_trim, "solid_trim"},
    {Icon::SolidIntersect, draw_solid_intersect, "solid_intersect"},
    {Icon::SolidSplit, draw_solid_split, "solid_split"},
    {Icon::Show, draw_show, "toggle_hidden_geometry unhide_all unhide_selected view_guides"},
    {Icon::Hide, draw_hide, "hide"},
    {Icon::Lock, draw_lock, "lock"},
    {Icon::Unlock, draw_unlock, "unlock_all unlock_selected"},
    {Icon::Undo, draw_undo, "undo"},
    {Icon::Redo, draw_redo, "redo"},
    {Icon::Cut, draw_cut, "cut"},
    {Icon::Copy, draw_copy, "copy"},
    {Icon::Paste, draw_paste, "paste paste_in_place"},
    {Icon::Delete, draw_delete, "delete delete_guides erase_annotations"},
};

}  // namespace

std::span<const IconDrawing> editing_icons() { return kDrawings; }

}  // namespace qm::ui
