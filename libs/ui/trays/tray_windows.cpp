/*
 * Draws the window that makes a tray and the one that manages the existing trays. Both edit a copy
 * in a `TrayForm`, kept between frames in the app's `TrayWindows` state, and leave the real trays
 * alone. A click becomes a command, which runs once its window has been drawn. If the command
 * fails, its message goes into the form and shows in the next frame.
 */
#include "ui/trays/tray_windows.h"

#include <algorithm>

#include "base/text.h"
#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/trays/trays.h"

namespace qm::ui {
namespace {

/// A tray as it is being edited.
struct TrayForm {
  TrayDef tray;
  std::string error;  ///< Of the last command that its window ran.
};

struct TrayWindows {
  bool new_open = false;
  TrayForm new_form;
  bool manage_open = false;
  TrayForm edit_form;
  std::optional<std::string> edited;  ///< The name that the tray had when its editor was opened.
};

struct TrayRequest {
  std::string_view command;
  Json params;
};

/// Says whether it worked; if not, the form shows why.
bool run_request(GuiApp& app, const TrayRequest& request, TrayForm& form) {
  // A success also clears the message of an earlier failure.
  const Outcome outcome = run_command(app, request.command, request.params);
  form.error = outcome ? "" : outcome.error();
  return outcome.has_value();
}

// `at` counts from 0 and is shown from 1, so the panel at index 1 is labelled 2. The first panel
// can't go up nor the last one down, which keeps both swaps within the list.
void draw_order_buttons(kit::Ui& ui, std::vector<std::string>& panels, std::size_t at) {
  const auto arrow = [&](std::string_view name, kit::Direction direction, bool enabled) {
    const auto paint = [&](const kit::Painter& painter, const kit::Rect& rect) {
      kit::paint_chevron(painter, rect.centre(), direction, painter.palette().text);
    };
    return kit::icon_button(ui, name, paint, {.enabled = enabled}).clicked;
  };
  kit::label(ui, kit::Text(std::to_string(at + 1)).weak());
  if (arrow(tr("trays.up"), kit::Direction::Up, at > 0)) std::swap(panels[at], panels[at - 1]);
  if (arrow(tr("trays.down"), kit::Direction::Down, at + 1 < panels.size())) std::swap(panels[at], panels[at + 1]);
}

void draw_panel_row(kit::Ui& row, const TrayPanel& panel, std::vector<std::string>& panels) {
  // For a panel that the tray lacks, the search gives the end, so `at` equals the size and the row
  // is unticked.
  const auto at = static_cast<std::size_t>(std::ranges::find(panels, panel.id) - panels.begin());
  bool ticked = at < panels.size();
  if (ticked) row.right([&](kit::Ui& right) { draw_order_buttons(right, panels, at); });
  if (!kit::checkbox(row, panel_title(panel), ticked)) return;
  if (ticked) {
    // A newly ticked panel goes to the bottom of the tray: ticking plants in {tags, fog} gives
    // {tags, fog, plants}.
    panels.emplace_back(panel.id);
  } else {
    std::erase(panels, panel.id);
  }
}

void draw_tray_editor(kit::Ui& ui, TrayDef& tray) {
  ui.grid("name", [&](kit::Ui& grid) {
    grid.field(tr("trays.name"),
               [&](kit::Ui& cell) { kit::text_field(cell, tr("trays.name"), tray.name, {.autofocus = true}); });
  });
  ui.space(4);
  kit::label(ui, kit::Text(tr("trays.panels")).secondary());
  ui.column([&](kit::Ui& list) {
    list.set_spacing({4, 0});
    // The rows keep the order of the panel table, not that of the tray. An arrow therefore changes
    // the numbers in the rows, and no row moves away from under the pointer.
    for (const TrayPanel& panel : tray_panels()) {
      list.scope(panel.id, [&](kit::Ui&) { list.row([&](kit::Ui& row) { draw_panel_row(row, panel, tray.panels); }); });
    }
  });
}

void draw_error(kit::Ui& ui, const TrayForm& form) {
  if (!form.error.empty()) kit::label(ui, kit::Text(form.error).error());
}

void draw_new_tray_window(GuiApp& app, kit::Context& context, TrayWindows& windows) {
  TrayForm& form = windows.new_form;
  bool create = false;
  kit::window(context, "hxd_new_tray", tr("trays.new_title"), windows.new_open, {.width = 300, .anchor = {0.7, 0.4}},
              [&](kit::Ui& ui) {
                draw_tray_editor(ui, form.tray);
                draw_error(ui, form);
                // Only a blank name is caught here. The other rules, such as reserved and taken
                // names, are left to the command, whose error then shows above the buttons.
                create = kit::dialog_buttons(ui, {{tr("trays.create"), !trim(form.tray.name).empty()}}).has_value();
              });
  // The window closes only on success, so after an error the name and the panels are still there
  // to correct.
  if (create && run_request(app, {"new_tray", {{"name", form.tray.name}, {"panels", form.tray.panels}}}, form)) {
    windows.new_open = false;
  }
}

std::string panel_titles(const TrayDef& tray) {
  std::vector<std::string> titles;
  for (const TrayPanel* panel : panels_of(tray)) titles.push_back(panel_title(*panel));
  return join(titles, ", ");
}

/// The Manage Trays window in one frame.
struct TrayManager {
  void draw(kit::Ui& ui) {
    ui.row([&](kit::Ui& row) { draw_choice(row, default_tray_name(), "", tr("trays.all_panels")); });
    for (const TrayDef& tray : app.ui_state.trays) {
      ui.scope(tray.name, [&](kit::Ui&) { ui.row([&](kit::Ui& row) { draw_tray_row(row, tray); }); });
    }
    if (windows.edited) draw_editor(ui);
    draw_error(ui, windows.edit_form);
    kit::separator(ui);
    if (kit::button(ui, tr("trays.new_button"))) open_new_tray_window(app);
  }

  void draw_choice(kit::Ui& row, std::string_view text, std::string_view name, std::string_view contents) {
    const TrayDef* shown = shown_tray(app.ui_state);
    // The default tray's row passes an empty name. That matches when no named tray is shown, and
    // `tray_show` takes it to mean the default tray.
    if (kit::radio(row, text, name == (shown ? shown->name : ""))) request = {"tray_show", {{"name", name}}};
    kit::truncated_label(row, kit::Text(contents).small().weak());
  }

  void draw_tray_row(kit::Ui& row, const TrayDef& tray) {
    row.right([&](kit::Ui& right) {
      if (kit::button(right, tr("trays.edit"), {.style = kit::ButtonStyle::Small})) {
        windows.edited = tray.name;
        windows.edit_form = {{tray.name, {}}, ""};
        // `panels_of` skips ids that belong to no panel, so saving the form also drops them from
        // the tray.
        for (const TrayPanel* panel : panels_of(tray)) windows.edit_form.tray.panels.emplace_back(panel->id);
      }
      if (kit::button(right, tr("trays.delete"), {.style = kit::ButtonStyle::Small})) {
        request = {"tray_delete", {{"name", tray.name}}};
      }
    });
    draw_choice(row, tray.name, tray.name, panel_titles(tray));
  }

  void draw_editor(kit::Ui& ui) {
    TrayDef& tray = windows.edit_form.tray;
    kit::separator(ui);
    draw_tray_editor(ui, tray);
    const auto clicked = kit::dialog_buttons(ui, {{tr("trays.save")}, {tr("trays.cancel")}});
    if (clicked == 0u) {
      // `name` is still the name from when the editor was opened, since that is how the command
      // finds the tray; the text in the field goes along as `rename`, even if unchanged.
      request = {"tray_update", {{"name", *windows.edited}, {"rename", tray.name}, {"panels", tray.panels}}};
    }
    if (clicked == 1u) windows.edited.reset();
  }

  GuiApp& app;
  TrayWindows& windows;
  // What was clicked in this frame, if anything. It waits until drawing is over because `draw`
  // holds references into the list of trays, and `tray_delete` erases from that list.
  std::optional<TrayRequest> request{};
};

void draw_manage_trays_window(GuiApp& app, kit::Context& context, TrayWindows& windows) {
  TrayManager manager{app, windows};
  kit::window(context, "hxd_manage_trays", tr("trays.manage_title"), windows.manage_open,
              {.width = 420, .anchor = {0.4, 0.2}}, [&](kit::Ui& ui) { manager.draw(ui); });
  const bool done = manager.request && run_request(app, *manager.request, windows.edit_form);
  // A successful save ends the edit, as does closing the window. A failed save, or a switch to
  // another tray, leaves the editor open with its contents.
  if (!windows.manage_open || (done && manager.request->command == "tray_update")) windows.edited.reset();
}

}  // namespace

void open_new_tray_window(GuiApp& app) {
  auto& windows = app.state<TrayWindows>();
  windows.new_open = true;
  windows.new_form = {};
}

void open_manage_trays_window(GuiApp& app) {
  auto& windows = app.state<TrayWindows>();
  windows.manage_open = true;
  // Only the message goes; an edit in progress in a window that is already open is kept.
  windows.edit_form.error.clear();
}

bool new_tray_window_open(const GuiApp& app) { return app.state<TrayWindows>().new_open; }
bool manage_trays_window_open(const GuiApp& app) { return app.state<TrayWindows>().manage_open; }

void draw_tray_windows(GuiApp& app, kit::Context& context) {
  auto& windows = app.state<TrayWindows>();
  // Drawn before the manager, whose button for a new tray sets `new_open` too late for this frame;
  // the window then appears in the next one.
  draw_new_tray_window(app, context, windows);
  draw_manage_trays_window(app, context, windows);
}

}  // namespace qm::ui
