#include "ui/trays/side_tray.h"

#include <map>

#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/panels/match_photo/match_photo_panel.h"
#include "ui/trays/trays.h"

namespace qm::ui {
namespace {

struct SideTray {
  std::optional<kit::Rect> rect;
  /// Which panels were expanded in the last frame, by id.
  std::map<std::string_view, bool> expanded;
};

void draw_switcher(GuiApp& app, kit::Ui& ui) {
  const UiState& state = app.ui_state;
  std::vector<std::string> names{std::string(default_tray_name())};
  for (const TrayDef& tray : state.trays) names.push_back(tray.name);
  const TrayDef* shown = shown_tray(state);
  const std::size_t current = shown ? static_cast<std::size_t>(shown - state.trays.data()) + 1 : 0;
  if (const auto chosen = kit::combo(ui, "tray_switch", names, current)) {
    run_command(app, "tray_show", {{"name", *chosen == 0 ? "" : names[*chosen]}});
  }
}

void draw_section(GuiApp& app, kit::Ui& ui, const TrayPanel& panel) {
  bool& expanded = app.ui_state.*panel.expanded;
  bool& was_expanded = app.state<SideTray>().expanded.try_emplace(panel.id, expanded).first->second;
  const bool opened_elsewhere = expanded && !was_expanded;
  const kit::Response header = kit::section_header(ui, panel_title(panel), expanded);
  // One that the user opens by its header stays where it is, under the pointer.
  const bool opened_by_command = opened_elsewhere && !header.clicked;
  was_expanded = expanded;
  if (!expanded) return;
  const kit::Rect body = ui.frame({.margin = {12, 4, 12, 10}}, [&](kit::Ui& inner) {
    inner.set_spacing({8, 4});
    panel.body(app, inner);
  });
  // It may lie far below what can be seen, and the command would seem to have done nothing.
  if (opened_by_command) kit::scroll_to(ui, header.rect.united(body));
}

void draw_contents(GuiApp& app, kit::Ui& tray) {
  tray.set_spacing({8, 0});
  if (!app.ui_state.trays.empty()) {
    tray.frame({.margin = kit::Margin::all(6)}, [&](kit::Ui& ui) { draw_switcher(app, ui); });
  }
  kit::scroll_area(tray, "panels", {}, [&](kit::Ui& ui) {
    for (const TrayPanel* panel : active_tray_panels(app.ui_state)) {
      ui.scope(panel->id, [&](kit::Ui& section) { draw_section(app, section, *panel); });
    }
    ui.scope("match_photo", [&](kit::Ui& section) { match_photo_section(app, section); });
  });
}

}  // namespace

void draw_side_tray(GuiApp& app, kit::Ui& ui) {
  const kit::PanelOptions options{.size = 270, .min_size = 200, .max_size = 520, .fill = ui.palette().tray};
  app.state<SideTray>().rect =
      kit::panel(ui, "hxd_tray", kit::Side::Right, options, [&](kit::Ui& tray) { draw_contents(app, tray); });
}

std::optional<kit::Rect> tray_rect(const GuiApp& app) {
  return app.ui_state.show_tray ? app.state<SideTray>().rect : std::nullopt;
}

}  // namespace qm::ui
