/*
 * Lays out and draws rows of icon buttons, and reports the same buttons as JSON. Both begin with
 * `toolbar_model`, which turns the fixed table of groups into the buttons that exist now.
 * `classic_toolbar` measures those groups, wraps them into rows, docks a panel of the height they
 * need and draws them, noting where each button lies. `toolbar_json` reads the noted places, so it
 * tells of the last drawing.
 */
#include "ui/menus/classic_toolbar.h"

#include <map>

#include "ui/app/gui_app.h"
#include "ui/app/params.h"
#include "ui/kit/windows.h"
#include "ui/menus/command_state.h"
#include "ui/menus/dispatch.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr double kButtonSide = 32;
constexpr double kButtonGap = 2;
constexpr double kGroupGap = 13;  // With the rule in its middle.
constexpr kit::Margin kMargin = kit::Margin::symmetric(6, 4);

// Buttons that are shown or hidden together, by the flag in `UiState` that `shown` points at. As a
// pointer to a member it lets one constant table serve whichever app is passed in.
struct ToolbarGroup {
  bool UiState::*shown;
  std::vector<std::string_view> commands;
};

const ToolbarGroup kGroups[]{
    {&UiState::show_toolbar, {"select", "make_component", "eraser", "tag_tool", "paint"}},
    {&UiState::show_toolbar, {"line", "two_point_arc", "rectangle", "circle"}},
    {&UiState::show_toolbar, {"pushpull", "move", "rotate", "scale", "offset"}},
    {&UiState::show_toolbar, {"tape_measure", "text"}},
    {&UiState::show_toolbar,
     {"outer_shell", "solid_union", "solid_subtract", "solid_trim", "solid_intersect", "solid_split"}},
    {&UiState::show_toolbar, {"orbit", "pan", "zoom", "zoom_extents"}},
    {&UiState::show_toolbar, {"view_iso", "view_top", "view_front", "view_right", "view_back", "view_left"}},
    {&UiState::show_toolbar, {"undo", "redo"}},
    {&UiState::show_sandbox_toolbar,
     {"sandbox_from_contours", "sandbox_from_scratch", "sandbox_smoove", "sandbox_stamp", "sandbox_drape",
      "sandbox_add_detail", "sandbox_flip_edge"}},
};

struct ClassicToolbar {
  std::map<std::string, kit::Rect> hits;  ///< The buttons of the last frame.
};

using Buttons = std::vector<CommandState>;

std::vector<Buttons> toolbar_model(const GuiApp& app) {
  std::vector<Buttons> groups;
  for (const ToolbarGroup& group : kGroups) {
    if (!(app.ui_state.*group.shown)) continue;
    Buttons buttons;
    for (const std::string_view id : group.commands) {
      if (auto command = command_state(app, id)) buttons.push_back(*std::move(command));
    }
    // An empty group would still be given its gap and its rule, and `extent(0)` is -2, which would
    // upset the wrapping.
    if (!buttons.empty()) groups.push_back(std::move(buttons));
  }
  return groups;
}

/// Of so many buttons side by side, or of so many rows.
double extent(std::size_t count) { return static_cast<double>(count) * (kButtonSide + kButtonGap) - kButtonGap; }

void draw_button(GuiApp& app, kit::Ui& ui, const CommandState& command, const kit::Rect& rect) {
  const kit::Palette& palette = ui.palette();
  // The sensing comes before the painting, since the background depends on the response.
  const kit::Response response = sense_button(ui, command.id, rect, command.enabled());
  if (command.active) {
    ui.painter().rect(rect.shrunk(1), 4, palette.active, {1, palette.accent});
  } else {
    kit::paint_flat_background(ui, response, false, 4);
  }
  paint_command_icon(ui.painter(), rect.shrunk(4), command);
  response.tooltip(command_tooltip(command)).describe(kit::WidgetKind::Button, command.label);
  app.state<ClassicToolbar>().hits[command.id] = rect;
  // The command waits until the frame is drawn, so that the remaining buttons are not drawn from a
  // state that it has changed halfway.
  if (response.clicked) choose_after_drawing(app, command.id);
}

void draw_row(GuiApp& app, kit::Ui& ui, const std::vector<Buttons>& groups, std::span<const std::size_t> row, Vec2 at) {
  for (const std::size_t index : row) {
    // A row holds each index once, so this is true for all groups but its first.
    if (index != row.front()) {
      ui.painter().vline(at.x - (kGroupGap + 1) / 2, at.y + 3, at.y + kButtonSide - 3, ui.palette().border);
    }
    for (const CommandState& command : groups[index]) {
      draw_button(app, ui, command, kit::Rect::from_size(at, {kButtonSide, kButtonSide}));
      at.x += kButtonSide + kButtonGap;
    }
    // The last button has already moved `at` past a gap of 2, so 11 more make up the 13. Four
    // buttons from x = 0 end at 134, the next group starts at 147 and its rule is drawn at 140.
    at.x += kGroupGap - kButtonGap;
  }
}

}  // namespace

void classic_toolbar(GuiApp& app, kit::Ui& ui) {
  // Cleared before the early returns, so that no places are left over from an earlier frame when
  // the toolbar is not drawn.
  app.state<ClassicToolbar>().hits.clear();
  if (app.ui_state.prefs.toolbar_style != ToolbarStyle::Classic) return;
  const std::vector<Buttons> groups = toolbar_model(app);
  if (groups.empty()) return;

  std::vector<std::size_t> sizes;
  for (const Buttons& group : groups) sizes.push_back(group.size());
  const auto rows = classic_toolbar_wrap(sizes, ui.available_width() - kMargin.size().x);
  const kit::PanelOptions options{.size = extent(rows.size()) + kMargin.size().y, .margin = kMargin};
  kit::panel(ui, "hxd_toolbar", kit::Side::Top, options, [&](kit::Ui& panel) {
    Vec2 at = panel.available().min;
    for (const auto& row : rows) {
      draw_row(app, panel, groups, row, at);
      at.y += kButtonSide + kButtonGap;
    }
  });
}

std::vector<std::vector<std::size_t>> classic_toolbar_wrap(std::span<const std::size_t> group_sizes, double width) {
  std::vector<std::vector<std::size_t>> rows;
  double used = 0;
  for (std::size_t i = 0; i < group_sizes.size(); ++i) {
    // With a width of 200 and groups of 3, 2 and 1 buttons, the first takes 100, the second brings
    // the row to 100 + 13 + 66 = 179, and the third would make it 224, so it opens a second row
    // with 32 used. The gap counted before a row's first group is dropped by setting `used` anew.
    // A group wider than `width` gets a row to itself.
    used += kGroupGap + extent(group_sizes[i]);
    if (rows.empty() || used > width) {
      rows.emplace_back();
      used = extent(group_sizes[i]);
    }
    rows.back().push_back(i);
  }
  return rows;
}

Json toolbar_json(const GuiApp& app) {
  const auto& hits = app.state<ClassicToolbar>().hits;
  Json buttons = Json::array();
  for (const Buttons& group : toolbar_model(app)) {
    for (const CommandState& command : group) {
      buttons.push_back({{"id", command.id},
                         {"label", command.label},
                         {"tooltip", command_tooltip(command)},
                         {"enabled", command.enabled()},
                         {"active", command.active}});
      // The model does not depend on the toolbar's style, so the buttons are listed even while the
      // toolbar is not drawn, only without a place.
      if (hits.contains(command.id)) buttons.back()["rect"] = rect_json(hits.at(command.id));
    }
  }
  return buttons;
}

}  // namespace qm::ui
