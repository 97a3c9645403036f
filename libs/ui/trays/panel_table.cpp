/*
 * Joins a fixed table of panels, which sets their order, titles and expanded flags, with the body
 * functions listed in panels.def. That list is expanded twice: first to declare the functions,
 * then to map ids to them. The joined table is built at the first call of `tray_panels`, and
 * lookups and titles read from it.
 */
#include "ui/trays/panel_table.h"

#include <algorithm>
#include <map>
#include <vector>

#include "ui/translations/tr.h"

namespace qm::ui {

#define QM_PANEL(id, body) void body(GuiApp&, kit::Ui&);
#include "ui/trays/panels.def"
#undef QM_PANEL

namespace {

constexpr TrayPanel kPanels[]{
    {"entity_info", "entity_info", "Entity Info", &UiState::panel_entity_info},
    {"garden_setup", "panel_garden_setup", "Garden Setup", &UiState::panel_garden_setup},
    {"tags", "panel_tags", "Tags", &UiState::panel_tags},
    {"materials", "panel_materials", "Materials", &UiState::panel_materials},
    {"components", "panel_components", "Components", &UiState::panel_components},
    {"plants", "panel_plants", "Plants", &UiState::panel_plants},
    {"outliner", "panel_outliner", "Outliner", &UiState::panel_outliner},
    {"scenes", "panel_scenes", "Scenes", &UiState::panel_scenes},
    {"styles", "panel_styles", "Styles", &UiState::panel_styles},
    {"shadows", "panel_shadows", "Shadows", &UiState::panel_shadows},
    {"fog", "panel_fog", "Fog", &UiState::panel_fog},
    {"environment", "panel_environment", "Environment", &UiState::panel_environment},
    {"soften_edges", "panel_soften_edges", "Soften Edges", &UiState::panel_soften_edges},
    {"instructor", "panel_instructor", "Instructor", &UiState::panel_instructor},
};

std::vector<TrayPanel> panels_with_bodies() {
  const std::map<std::string_view, void (*)(GuiApp&, kit::Ui&)> bodies{
#define QM_PANEL(id, body) {#id, body},
#include "ui/prefs/records/ui_state.h"
#include "ui/trays/panels.def"
#undef QM_PANEL
  };
  std::vector<TrayPanel> panels;
  for (const TrayPanel& panel : kPanels) {
    if (bodies.contains(panel.id)) panels.emplace_back(panel).body = bodies.at(panel.id);
  }
  // A row without a body is left out above, but a body without a row fails this check: with 14
  // bodies and 13 matching rows, 13 is not 14.
  QM_CHECK(panels.size() == bodies.size());
  return panels;
}

}  // namespace

std::span<const TrayPanel> tray_panels() {
  // Built once and not changed afterwards, so pointers from `find_tray_panel` stay valid, and its
  // two calls of this function give iterators over the same vector.
  static const std::vector<TrayPanel> panels = panels_with_bodies();
  return panels;
}

const TrayPanel* find_tray_panel(std::string_view id) {
  const auto found = std::ranges::find(tray_panels(), id, &TrayPanel::id);
  return found == tray_panels().end() ? nullptr : &*found;
}

std::string panel_title(const TrayPanel& panel) { return tr_label(panel.command, panel.title); }

}  // namespace qm::ui
