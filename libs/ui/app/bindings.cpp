/*
 * Merges the engine's commands and the window's into one table by id, built once, and lays the
 * user's shortcuts over copies of its rows. Lookups by id go straight to that table, while the key
 * search and the session's bindings go through the sorted rows. Ids and labels in the rows are
 * views, so the text behind the command records has to outlive them.
 */
#include "ui/app/bindings.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "base/text.h"
#include "engine/registry.h"
#include "ui/app/ui_commands.h"
#include "ui/prefs/records/shortcut_text.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

using RowsById = std::map<std::string_view, ShortcutRow>;

/// Writes what `command` says of itself into its row, over what is there.
template <class Command>
ShortcutRow& describe(RowsById& rows, const Command& command) {
  ShortcutRow& row = rows[command.id];
  row.id = command.id;
  row.label = without_ellipsis(command.label);
  // An empty menu or a missing shortcut leaves the earlier entry alone, so a window command can
  // keep what the engine's row said there.
  if (!command.menu.empty()) row.menu = join(command.menu, " > ");
  if (command.shortcut) row.default_shortcut = format_shortcut(*command.shortcut);
  return row;
}

/// The rows as far as the user has no say in them. The window's word on a command holds over the engine's.
const RowsById& default_rows() {
  static const RowsById all = [] {
    RowsById rows;
    for (const CommandSpec& spec : registry()) describe(rows, spec);
    // Must follow the engine's loop for its text to win. A row that both describe is marked too,
    // which keeps it out of `apply_shortcuts`.
    for (const UiCommand& command : ui_commands()) describe(rows, command).ui_owned = true;
    return rows;
  }();
  return all;
}

}  // namespace

std::string_view without_ellipsis(std::string_view label) {
  constexpr std::string_view kEllipsis = "…";
  while (label.ends_with(kEllipsis)) label.remove_suffix(kEllipsis.size());
  return label;
}

std::vector<ShortcutRow> shortcut_rows(const Preferences& prefs) {
  static const std::vector<ShortcutRow> sorted = [] {
    std::vector<ShortcutRow> rows;
    for (const auto& [id, row] : default_rows()) rows.push_back(row);
    // False sorts before true, which puts rows without a menu last. Rows equal in menu and label
    // stay in id order, as they come from a map and the sort is stable.
    std::ranges::stable_sort(rows, {}, [](const ShortcutRow& row) {
      return std::tuple(row.menu.empty(), std::string_view(row.menu), row.label);
    });
    return rows;
  }();
  std::vector<ShortcutRow> rows = sorted;
  for (ShortcutRow& row : rows) row.shortcut = shortcut_text(prefs, row.id, row.default_shortcut);
  return rows;
}

std::optional<std::string> command_shortcut(const Preferences& prefs, std::string_view id) {
  const auto row = default_rows().find(id);
  return row == default_rows().end() ? std::nullopt : shortcut_text(prefs, id, row->second.default_shortcut);
}

std::optional<ShortcutRow> command_for_key_press(const Preferences& prefs, std::string_view key_text) {
  const std::optional<std::string> shortcut = format_shortcut(key_text);
  // Needed because two empty optionals compare equal: without it, text that is no shortcut would
  // match the first row that has none.
  if (!shortcut) return std::nullopt;
  for (ShortcutRow& row : shortcut_rows(prefs)) {
    if (row.shortcut == shortcut) return std::move(row);
  }
  return std::nullopt;
}

std::vector<ShortcutConflict> shortcut_conflicts(std::span<const ShortcutRow> rows) {
  std::map<std::string, std::vector<std::string_view>> users;
  for (const ShortcutRow& row : rows) {
    if (row.shortcut) users[*row.shortcut].push_back(row.id);
  }
  std::vector<ShortcutConflict> conflicts;
  // The map yields the shortcuts in order, and its keys are const, so the shortcut is copied while
  // the list of ids is moved.
  for (auto& [shortcut, commands] : users) {
    if (commands.size() > 1) conflicts.push_back({shortcut, std::move(commands)});
  }
  return conflicts;
}

void apply_shortcuts(GuiApp& app) {
  const Preferences& prefs = app.ui_state.prefs;
  // With nothing customised the session gets no list at all. Otherwise it gets the shortcut of
  // every engine command that has one, not just the changed ones.
  if (prefs.shortcuts.empty()) return set_key_bindings(app.session, std::nullopt);
  std::vector<KeyBinding> bindings;
  for (const ShortcutRow& row : shortcut_rows(prefs)) {
    if (row.shortcut && !row.ui_owned) bindings.push_back({*row.shortcut, std::string(row.id)});
  }
  set_key_bindings(app.session, std::move(bindings));
}

std::string command_label(std::string_view id) {
  const auto row = default_rows().find(id);
  // Translations are written as the menus show them, so they may end in the "…" that the English row has lost.
  return std::string(without_ellipsis(tr_label(id, row == default_rows().end() ? id : row->second.label)));
}

}  // namespace qm::ui
