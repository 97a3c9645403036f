/*
 * Builds a context menu as a tree of entries chosen by the selection, then draws that tree.
 * `context_menu_entries` picks the list for selected entities, for annotations alone or for
 * nothing, and `compact_menu_entries` thins each list down to what can be shown.
 * `show_menu_entries` draws the result and calls itself for submenus. A chosen command runs after
 * drawing, by way of `run_context_choice`.
 */
#include "ui/menus/context_menu.h"

#include "ui/app/after_drawing.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/popups.h"
#include "ui/menus/dispatch.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/selection_counts.h"

namespace qm::ui {
namespace {

/// An entry, and whether the selection calls for it.
struct Offer {
  ContextEntry entry{};
  bool applies = true;
};

// Has no label, which is what makes an entry a separator, and applies by default.
const Offer kSeparator{};

/// What applies and exists, with separators only between entries and never two in a row.
std::vector<ContextEntry> compact_menu_entries(std::initializer_list<Offer> offers) {
  std::vector<ContextEntry> entries;
  for (const auto& [entry, applies] : offers) {
    // A separator needs an entry before it that is not one itself: A, separator, a B that does not
    // apply, separator, C comes out as A, separator, C. A submenu is kept for having entries, as
    // it has no command to look up.
    const bool kept = entry.is_separator() ? !entries.empty() && !entries.back().is_separator()
                                           : !entry.entries.empty() || command_known(entry.command);
    if (applies && kept) entries.push_back(entry);
  }
  // One removal is enough, since the loop never lets two separators stand together.
  if (!entries.empty() && entries.back().is_separator()) entries.pop_back();
  return entries;
}

std::vector<ContextEntry> select_entries(const SelectionCounts& n) {
  return compact_menu_entries({
      {{"select_bounding_edges", "Bounding Edges"}, n.faces > 0},
      {{"select_connected_faces", "Connected Faces"}, n.edges + n.faces > 0},
      {{"select_all_connected", "All Connected"}, n.edges + n.faces > 0},
      {{"select_same_tag", "All on Same Tag"}},
      {{"select_same_material", "All with Same Material"}, n.instances + n.faces > 0},
      {{"invert_selection", "Invert Selection"}},
  });
}

std::vector<ContextEntry> intersect_entries() {
  return compact_menu_entries({
      {{"intersect_with_model", "With Model"}},
      {{"intersect_with_selection", "With Selection"}},
      {{"intersect_with_context", "With Context"}},
  });
}

// Offered only while a group is being edited, when the edit path is not empty.
Offer close_group(const GuiApp& app) {
  return {{"close_group", "Close Group/Component"}, !app.session.edit_path.empty()};
}

// The conditions are independent, so a mixed selection can get opposite entries: with 3 instances
// of which 1 is locked, both Lock (1 < 3) and Unlock (1 > 0) appear. Without instances 0 < 0 fails
// and neither does. Editing needs exactly one instance and no loose edges or faces beside it.
std::vector<ContextEntry> entries_for_selection(const GuiApp& app, const SelectionCounts& n) {
  const std::size_t loose = n.edges + n.faces;
  return compact_menu_entries({
      {{"entity_info", "Entity Info"}},
      {{"delete", "Erase"}},
      {{"hide", "Hide"}},
      {{"lock", "Lock"}, n.locked < n.instances},
      {{"unlock_selected", "Unlock"}, n.locked > 0},
      kSeparator,
      {{"edit_group", n.components == 1 ? "Edit Component" : "Edit Group"}, n.instances == 1 && loose == 0},
      {{"explode", "Explode"}, n.instances > 0},
      {{"make_unique", "Make Unique"}, n.components > 0},
      {{"reset_scale", "Reset Scale"}, n.instances > 0},
      {{"", "Select", select_entries(n)}},
      {{"area", "Area"}, n.faces > 0},
      kSeparator,
      {{"make_component", "Make Component…"}, loose + n.instances > 0},
      {{"make_group", "Make Group"}, loose + n.instances > 0},
      {{"", "Intersect Faces", intersect_entries()}, n.instances + n.faces > 0},
      {{"reverse_faces", "Reverse Faces"}, n.faces > 0},
      {{"orient_faces", "Orient Faces"}, n.faces > 0},
      {{"soften_edges", "Soften Edges"}, n.edges > 0},
      {{"unsoften_edges", "Unsoften Edges"}, n.edges > 0},
      {{"explode_curve", "Explode Curve"}, n.has_curve},
      {{"weld_edges", "Weld Edges"}, n.edges > 1},
      kSeparator,
      {{"zoom_selection", "Zoom Selection"}},
      close_group(app),
  });
}

/// Dimensions and texts alone.
std::vector<ContextEntry> entries_for_labels() {
  return compact_menu_entries({
      {{"entity_info", "Entity Info"}},
      {{"delete", "Erase"}},
      kSeparator,
      {{"select_all", "Select All"}},
      {{"invert_selection", "Invert Selection"}},
  });
}

std::vector<ContextEntry> entries_for_nothing(const GuiApp& app) {
  return compact_menu_entries({
      {{"select_all", "Select All"}},
      {{"unhide_all", "Unhide All"}},
      kSeparator,
      close_group(app),
      {{"zoom_extents", "Zoom Extents"}},
      {{"camera_previous", "Previous View"}},
  });
}

// The area is an answer to be read, so its text goes to the status line. Other commands take the
// usual way through `run_menu_command`. If the area command fails, no status is set here.
void run_context_choice(GuiApp& app, std::string_view command) {
  if (command != "area") return run_menu_command(app, command);
  if (const Outcome area = run_command(app, command)) {
    set_status_quiet(app, "Area: " + param_text(*area, "text").value_or(""));
  }
}

void show_menu_entries(GuiApp& app, kit::Ui& ui, const std::vector<ContextEntry>& entries) {
  for (const ContextEntry& entry : entries) {
    // Tested first because a separator's command is empty too, and it would otherwise be drawn as
    // a submenu without a label.
    if (entry.is_separator()) {
      menu_rule(ui);
    } else if (entry.command.empty()) {
      kit::submenu(ui, entry.label, [&](kit::Ui& inner) { show_menu_entries(app, inner, entry.entries); });
    } else if (command_menu_item(app, ui, entry.command, entry.label)) {
      // The command is copied, as the entry may be gone by the time this runs. Copying the view is
      // enough, because the ids in these lists are string literals.
      after_drawing(app, [command = entry.command](GuiApp& later) { run_context_choice(later, command); });
    }
  }
}

}  // namespace

std::vector<ContextEntry> context_menu_entries(const GuiApp& app) {
  const Session& session = app.session;
  // Annotations count only when no entities are selected; with both, the menu is the one for
  // entities.
  if (session.selection.empty()) {
    return session.selected_annotations.empty() ? entries_for_nothing(app) : entries_for_labels();
  }
  return entries_for_selection(app, selection_counts(app));
}

void viewport_context_menu(GuiApp& app, kit::Ui& ui) { show_menu_entries(app, ui, context_menu_entries(app)); }

}  // namespace qm::ui
