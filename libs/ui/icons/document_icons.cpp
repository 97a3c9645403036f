/*
 * Draws the icons for file, report, tag, scene and panel commands and lists them in one table. A
 * draw function puts its shapes on the canvas it is given, in coordinates of roughly 0 to 20 with
 * y growing downwards, and takes its colours from that canvas. Later shapes cover earlier ones, so
 * the order of calls within a function is part of the picture. The functions keep no state of
 * their own, and other code reaches them through the rows that `document_icons` returns.
 */
#include <cmath>
#include <utility>

#include "ui/icons/drawings.h"

namespace qm::ui {
namespace {

void blank_page(IconCanvas& c) {
  c.shape({{4.5, 2.5}, {11.5, 2.5}, {15.5, 6.5}, {15.5, 17.5}, {4.5, 17.5}}, c.paper, c.ink);
  c.line({{11.5, 2.5}, {11.5, 6.5}, {15.5, 6.5}}, c.ink);
}

// The tab goes first: the body starts at y 6 and covers the tab's lower part, which reaches y 8,
// so only the strip from 3 to 6 shows.
void folder(IconCanvas& c, Rgba8 fill) {
  c.rect({2.5, 3}, {9, 8}, fill, c.ink, 1.5);
  c.rect({2.5, 6}, {17.5, 16.5}, fill, c.ink, 1.5);
}

/// A small tag that points right, from its top-left corner.
void small_tag(IconCanvas& c, Vec2 at) {
  // The tag takes 11 by 6 units from `at`, so at {7.5, 12} it reaches {18.5, 18}, close to the
  // canvas edge.
  c.shape({at, at + Vec2{8, 0}, at + Vec2{11, 3}, at + Vec2{8, 6}, at + Vec2{0, 6}}, c.paper, c.ink);
  c.dot(at + Vec2{7.5, 3}, 1, c.accent);
  c.line({at + Vec2{2, 3}, at + Vec2{4.5, 3}}, c.ink);
}

// Points left, with its tip at x 7.5 and its notch at x 11; `draw_next_scene` gets the
// right-pointing one by mirroring the canvas.
void scene_chevron(IconCanvas& c) {
  c.shape({{11.5, 8}, {13, 9.5}, {11, 11.25}, {13, 13}, {11.5, 14.5}, {7.5, 11.25}}, c.accent, kNoColour);
}

void draw_new(IconCanvas& c) { blank_page(c); }

void draw_open(IconCanvas& c) {
  // The back panel mixes some ink into the yellow so that it stands apart from the plain yellow
  // flap drawn over it.
  c.shape({{2.5, 16.5}, {2.5, 3.5}, {7.5, 3.5}, {9.5, 5.5}, {15.5, 5.5}, {15.5, 16.5}},
          kit::mix_colour(c.yellow, c.ink, 0.15), c.ink);
  c.shape({{2.5, 16.5}, {5.5, 8.5}, {18.5, 8.5}, {15.5, 16.5}}, c.yellow, c.ink);
}

void draw_save(IconCanvas& c) {
  c.rect({2.5, 2.5}, {17.5, 17.5}, c.accent, c.ink, 1.5);
  c.rect({6.5, 2.5}, {13.5, 7.5}, c.paper, c.ink);
  c.rect({5.5, 11.5}, {14.5, 17.5}, c.paper, c.ink);
}

void draw_export(IconCanvas& c) {
  c.rect({1.5, 6.5}, {14.5, 17.5}, c.paper, c.ink, 1.5);
  c.shape({{3, 16.5}, {6.5, 10.5}, {9, 14}, {10.5, 12.5}, {13, 16.5}}, c.green_soft, kNoColour);
  c.arrow({{11, 9.5}, {18.5, 2}}, c.accent);
}

void draw_report(IconCanvas& c) {
  blank_page(c);
  // Only the first element names its type, and the braced ones after it convert to that same pair,
  // so its number has to be a double.
  for (const auto& [y, colour] : {std::pair{9.5, c.green}, {12.0, c.muted}, {14.5, c.muted}})
    c.line({{7, y}, {13, y}}, colour);
}

void draw_info(IconCanvas& c) {
  c.circle({10, 10}, 7.5, c.paper, c.ink);
  // The dot and the stem share the centre x 10.2, since (9.2 + 11.2) / 2 = 10.2; move them
  // together.
  c.dot({10.2, 6.2}, 1.25, c.accent);
  c.rect({9.2, 9}, {11.2, 15}, c.accent, kNoColour);
}

void draw_outliner(IconCanvas& c) {
  c.line({{3.5, 4.5}, {3.5, 15.5}, {7.5, 15.5}}, c.muted);
  c.line({{3.5, 10}, {7.5, 10}}, c.muted);
  // The muted branches stop at x 7.5, just short of the child nodes at 8.5. Row lines start 3.5 to
  // the right of their node, at 7 for the root and 12 for the children, and all end at 17.5.
  for (const Vec2 node : {Vec2{3.5, 4.5}, {8.5, 10}, {8.5, 15.5}}) {
    c.handle(node, c.accent);
    c.line({node + Vec2{3.5, 0}, {17.5, node.y}}, c.ink);
  }
}

void draw_materials(IconCanvas& c) {
  c.circle({10, 6.5}, 4, c.pink, c.ink);
  c.circle({6.5, 13}, 4, c.yellow, c.ink);
  c.circle({13.5, 13}, 4, c.accent, c.ink);
}

void draw_tag(IconCanvas& c) {
  c.shape({{2.5, 5.5}, {13, 5.5}, {18, 10}, {13, 14.5}, {2.5, 14.5}}, c.paper, c.ink);
  c.dot({13, 10}, 1.5, c.accent);
  c.line({{5, 10}, {9.5, 10}}, c.ink);
}

void draw_tag_tool(IconCanvas& c) {
  c.shape({{5.5, 12.5}, {18.5, 12.5}, {14.5, 17.5}, {1.5, 17.5}}, c.accent_soft, c.ink);
  small_tag(c, {1.5, 2.5});
  c.arrow({{15.5, 2.5}, {15.5, 11.5}}, c.accent);
}

void draw_tag_folder(IconCanvas& c) {
  folder(c, c.yellow);
  c.line({{5, 9}, {10, 9}}, c.ink);
  small_tag(c, {7.5, 12});
}

void draw_scene(IconCanvas& c) {
  folder(c, c.paper);
  c.line({{5.5, 11.5}, {10, 11.5}}, c.ink);
  c.dot({13.5, 11.5}, 1.75, c.accent);
}

void draw_previous_scene(IconCanvas& c) {
  folder(c, c.paper);
  scene_chevron(c);
}

void draw_next_scene(IconCanvas& c) {
  folder(c, c.paper);
  // Mirroring affects what is drawn after it, so it comes after the folder: the tab stays on the
  // left and only the chevron turns round.
  c.mirror();
  scene_chevron(c);
}

void draw_play(IconCanvas& c) {
  c.circle({10, 10}, 7.5, c.paper, c.ink);
  c.shape({{7.5, 6}, {14.5, 10}, {7.5, 14}}, c.accent, kNoColour);
}

void draw_location(IconCanvas& c) {
  // The arc runs from lower left over the top to lower right; 390 is 30 degrees plus a full turn,
  // which keeps the sweep going the long way. The single point at {10, 17.5} then closes the
  // outline as the pin's tip.
  c.shape(c.arc({10, 8}, 5.5, 150, 390) + c.path({{10, 17.5}}), c.accent, c.ink);
  c.circle({10, 8}, 2, c.paper, kNoColour);
}

void draw_extension(IconCanvas& c) {
  // One outline runs clockwise from the bottom left. Each knob is an arc of 280 degrees (130 to
  // 410, then 220 to 500), open towards the body, so the parts must stay in this order.
  c.shape(c.path({{2.5, 17.5}, {2.5, 6.5}, {6.5, 6.5}}) + c.arc({8, 4}, 2, 130, 410) +
              c.path({{9.5, 6.5}, {13.5, 6.5}, {13.5, 10.5}}) + c.arc({16, 12}, 2, 220, 500) +
              c.path({{13.5, 13.5}, {13.5, 17.5}}),
          c.accent_soft, c.ink);
}

void draw_console(IconCanvas& c) {
  c.rect({1.5, 3.5}, {18.5, 16.5}, c.paper, c.ink, 1.5);
  c.line({{5, 7}, {8, 10}, {5, 13}}, c.accent);
  c.line({{10, 13}, {15, 13}}, c.ink);
}

void draw_plus(IconCanvas& c) {
  c.line({{4, 10}, {16, 10}}, c.ink);
  c.line({{10, 4}, {10, 16}}, c.ink);
}

void draw_minus(IconCanvas& c) { c.line({{4, 10}, {16, 10}}, c.ink); }

void draw_pin(IconCanvas& c) {
  c.line({{10, 12}, {10, 18}}, c.ink);
  c.shape({{7, 2.5}, {13, 2.5}, {12.5, 8}, {14.5, 11.5}, {5.5, 11.5}, {7.5, 8}}, c.accent, c.ink);
  c.line({{4, 11.5}, {16, 11.5}}, c.ink);
}

// A new icon needs a row here as well as its draw function. Plus, Minus and Pin have no command
// ids, so they can be found only by their `Icon` value.
constexpr IconDrawing kDrawings[] = {
    {Icon::New, draw_new, "new"},
    {Icon::Open, draw_open, "import import_base_drawing import_model open underlay_import"},
    {Icon::Save, draw_save, "save"},
    {Icon::Export, draw_export, "export_image export_model"},
    {Icon::Report, draw_report,
     "export_garden_report garden_quantities garden_report plan_sheet plan_sheet_window plant_schedule"},
    {Icon::Info, draw_info, "entity_info model_info"},
    {Icon::Outliner, draw_outliner, "panel_outliner"},
    {Icon::Materials, draw_materials, "panel_materials"},
    {Icon::Tag, draw_tag, "tag_active tag_add tag_set toggle_color_by_tag"},
    {Icon::TagTool, draw_tag_tool, "tag_tool"},
    {Icon::TagFolder, draw_tag_folder, "tag_folder_add tag_move"},
    {Icon::Scene, draw_scene, "add_scene panel_scenes update_scene"},
    {Icon::PreviousScene, draw_previous_scene, "previous_scene"},
    {Icon::NextScene, draw_next_scene, "next_scene"},
    {Icon::Play, draw_play, "export_animation play_animation"},
    {Icon::Location, draw_location, "add_location clear_location geocode map_capture parcel_at site_from_map"},
    {Icon::Extension, draw_extension, "extension_manager"},
    {Icon::Console, draw_console, "script_console"},
    {Icon::Plus, draw_plus, ""},
    {Icon::Minus, draw_minus, ""},
    {Icon::Pin, draw_pin, ""},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const IconDrawing> document_icons() { return kDrawings; }

}  // namespace qm::ui
