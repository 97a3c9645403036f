#include "ui/trays/side_tray.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <vector>

#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/panels/match_photo/match_photo_panel.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/trays/trays.h"

namespace qm::ui {
namespace {

/// The panel that reaches the top of what the tray shows, and how far below the first panel's header its own header
/// lay in the last frame.
struct TopPanel {
  std::string_view id;
  double below_first = 0;
};

struct SideTray {
  std::optional<kit::Rect> rect;
  /// Which panels were expanded in the last frame, by id.
  std::map<std::string_view, bool> expanded;
  std::optional<TopPanel> top;
};

/// Where a panel's header lies.
struct ShownHeader {
  std::string_view id;
  double y = 0;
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

/// Returns whether it had the tray scroll to it.
bool draw_section(GuiApp& app, kit::Ui& ui, const TrayPanel& panel, std::vector<ShownHeader>& headers) {
  bool& expanded = app.ui_state.*panel.expanded;
  bool& was_expanded = app.state<SideTray>().expanded.try_emplace(panel.id, expanded).first->second;
  const bool opened_elsewhere = expanded && !was_expanded;
  const kit::Response header = kit::section_header(ui, panel_title(panel), expanded);
  headers.push_back({panel.id, header.rect.min.y});
  // One that the user opens by its header stays where it is, under the pointer, and so does one whose header already
  // shows in the upper half of the tray: scrolling it up would only hide the panels above it, which the user may need
  // next, as Entity Info after New Garden.
  const kit::Rect view = ui.painter().clip();
  const bool in_sight = header.rect.min.y >= view.min.y && header.rect.max.y <= view.centre().y;
  const bool opened_by_command = opened_elsewhere && !header.clicked && !in_sight;
  was_expanded = expanded;
  if (!expanded) return false;
  const kit::Rect body = ui.frame({.margin = {12, 4, 12, 10}}, [&](kit::Ui& inner) {
    inner.set_spacing({8, 4});
    panel.body(app, inner);
  });
  // It may lie far below what can be seen, and the command would seem to have done nothing.
  if (opened_by_command) kit::scroll_to(ui, header.rect.united(body));
  return opened_by_command;
}

/// When a panel above the one that the user is reading grows or shrinks, as Entity Info does with each selection, the
/// tray scrolls by as much, so that what is read stays where it was.
void keep_top_panel_in_place(std::optional<TopPanel>& top, std::span<const ShownHeader> headers, kit::Ui& ui) {
  if (headers.empty()) {
    top.reset();
    return;
  }
  const double first = headers.front().y;
  const kit::Rect view = ui.painter().clip();
  if (top) {
    const auto same = std::ranges::find(headers, top->id, &ShownHeader::id);
    const double change = same != headers.end() ? same->y - first - top->below_first : 0;
    if (std::abs(change) > 0.5) {
      // A target as tall as the view scrolls its top to the view's top.
      kit::scroll_to(ui, kit::Rect{{view.min.x, view.min.y + change}, {view.max.x, view.max.y + change}});
      top->below_first += change;
      return;
    }
  }
  // The first panel has nothing above it that could move it.
  top.reset();
  for (std::size_t i = headers.size(); i-- > 1;) {
    if (headers[i].y <= view.min.y + 0.5) {
      top = TopPanel{headers[i].id, headers[i].y - first};
      break;
    }
  }
}

void draw_contents(GuiApp& app, kit::Ui& tray) {
  tray.set_spacing({8, 0});
  if (!app.ui_state.trays.empty()) {
    tray.frame({.margin = kit::Margin::all(6)}, [&](kit::Ui& ui) { draw_switcher(app, ui); });
  }
  kit::scroll_area(tray, "panels", {}, [&](kit::Ui& ui) {
    std::vector<ShownHeader> headers;
    bool scrolled = false;
    for (const TrayPanel* panel : active_tray_panels(app.ui_state)) {
      ui.scope(panel->id, [&](kit::Ui& section) { scrolled |= draw_section(app, section, *panel, headers); });
    }
    std::optional<TopPanel>& top = app.state<SideTray>().top;
    if (scrolled) {
      top.reset();
    } else if (!ui.measuring()) {
      keep_top_panel_in_place(top, headers, ui);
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
