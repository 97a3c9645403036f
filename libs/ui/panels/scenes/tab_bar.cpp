/*
 * Draws the play button and the scene tabs, and records where each tab landed. `scene_tab_bar`
 * empties the record, `draw_tabs` refills it in scene order, and `scene_tabs_json` reads it
 * afterwards, so a place in the record is also a scene index. Clicks on tabs queue a `GoToScene`,
 * and each tab's context menu offers the other scene commands.
 */
#include "ui/panels/scenes/tab_bar.h"

#include <vector>

#include "engine/view/transition.h"
#include "json/json.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/app/params.h"
#include "ui/kit/kit.h"
#include "ui/panels/scenes/playback.h"
#include "ui/panels/scenes/scene_actions.h"
#include "ui/panels/scenes/scene_windows.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr double kTabHeight = 22;
constexpr double kTabGap = 2;
constexpr double kTabPadding = 10;
constexpr kit::Font kTabFont{12.5};
constexpr kit::TextFit kTabTextFit{240};
/// More lines of tabs scroll, so that the view keeps its room.
constexpr int kMaxLines = 4;

struct SceneTabs {
  std::vector<kit::Rect> rects;  ///< By scene.
};

void draw_play_button(GuiApp& app, kit::Ui& row) {
  const bool playing = animation_is_playing(app.session);
  const auto paint = [&](const kit::Painter& painter, const kit::Rect& rect) {
    const Vec2 centre = rect.centre();
    const Rgba8 ink = painter.palette().text;
    if (playing) return painter.rect(kit::Rect::from_centre(centre, {9, 9}), 1, ink);
    // The triangle is 9.5 wide and 11 high. Its tip lies further from the centre than its flat
    // side, which makes up for the weight being near the flat side.
    painter.polygon({centre + Vec2{-4, -5.5}, centre + Vec2{-4, 5.5}, centre + Vec2{5.5, 0}}, ink);
  };
  const auto name = playing ? "Stop the animation" : "Play the scenes as an animation (View ▸ Animation ▸ Play)";
  if (kit::icon_button(row, name, paint, {.width = kTabHeight})) toggle_playback(app);
}

// Move, update and delete name the tab's own index, so they act on the tab whose menu is open,
// even when another scene is selected.
void draw_tab_menu(GuiApp& app, kit::Ui& menu, std::size_t index) {
  const auto move = [&](int by) { run_after_drawing(app, "scene_move", {{"scene", index}, {"by", by}}); };
  if (kit::menu_item(menu, "Move Left", {.enabled = index > 0})) move(-1);
  if (kit::menu_item(menu, "Move Right", {.enabled = index + 1 < app.session.model.scenes.list.size()})) move(1);
  if (kit::menu_item(menu, "Add…")) request_after_drawing(app, AddScene{});
  if (kit::menu_item(menu, "Update…")) open_update_scene(app, index);
  if (kit::menu_item(menu, "Delete")) run_after_drawing(app, "delete_scene", {{"scene", index}});
  if (kit::menu_item(menu, animation_is_playing(app.session) ? "Stop Animation" : "Play Animation")) {
    toggle_playback(app);
  }
}

void paint_tab(kit::Ui& row, const kit::Response& tab, std::string_view name, bool selected) {
  const kit::Palette& palette = row.palette();
  row.painter().rect(tab.rect, 4, palette.control, {1, palette.border});
  // Drawn over the base and under the text, so the selected look covers the plain fill but not the
  // name.
  kit::paint_flat_background(row, tab, selected, 4);
  row.painter().text(tab.rect.centre(), kit::kCentre, name, kTabFont, palette.text, kTabTextFit);
}

kit::Rect draw_tab(GuiApp& app, kit::Ui& row, std::size_t index) {
  const Scenes& scenes = app.session.model.scenes;
  const Scene& scene = scenes.list[index];
  const bool selected = index == scenes.selected;
  // Measured with the same font and fit as `paint_tab` uses, or the name would not match its tab.
  // A name 80 wide gives a tab of 80 + 2 * 10 = 100.
  const double width = row.painter().text_size(scene.name, kTabFont, kTabTextFit).x + 2 * kTabPadding;
  // The id comes from the index, not the name, so scenes with equal names keep separate tabs.
  const kit::Response tab = row.allocate(kit::Id("tab").with(index), {width, kTabHeight}, kit::Sense::Click);
  // A tab scrolled out of sight skips only the painting. It still takes its space and returns its
  // rectangle, which the scroll area's layout and the record depend on.
  if (row.is_visible(tab.rect)) paint_tab(row, tab, scene.name, selected);
  tab.tooltip(scene.description).describe(kit::WidgetKind::Button, scene.name, selected);
  if (tab.clicked) request_after_drawing(app, GoToScene{index});
  kit::context_menu(tab, [&](kit::Ui& menu) { draw_tab_menu(app, menu, index); });
  return tab.rect;
}

void draw_tabs(GuiApp& app, kit::Ui& row, std::vector<kit::Rect>& rects) {
  row.set_spacing({kTabGap, kTabGap});
  draw_play_button(app, row);
  row.space(4);
  for (std::size_t i = 0; i < app.session.model.scenes.list.size(); ++i) rects.push_back(draw_tab(app, row, i));
}

}  // namespace

void scene_tab_bar(GuiApp& app, kit::Ui& ui) {
  std::vector<kit::Rect>& rects = app.state<SceneTabs>().rects;
  // Cleared before the early return, so a hidden bar reports no tabs instead of those from an
  // earlier frame.
  rects.clear();
  if (!app.ui_state.show_scene_tabs || app.session.model.scenes.list.empty()) return;
  kit::panel(ui, "hxd_scene_tabs", kit::Side::Top, {.margin = kit::Margin::symmetric(6, 3)}, [&](kit::Ui& bar) {
    // Four lines of 22 + 2 allow a height of 96 before the tabs scroll.
    kit::scroll_area(bar, "tabs", {.max_height = kMaxLines * (kTabHeight + kTabGap)},
                     [&](kit::Ui& lines) { lines.wrapping_row([&](kit::Ui& row) { draw_tabs(app, row, rects); }); });
  });
}

Json scene_tabs_json(const GuiApp& app) {
  Json tabs = Json::array();
  for (const kit::Rect& rect : app.state<SceneTabs>().rects) {
    // The size before the push serves as the running index, so the first tab gets 0.
    tabs.push_back({{"index", tabs.size()}, {"rect", rect_json(rect)}});
  }
  return tabs;
}

}  // namespace qm::ui
