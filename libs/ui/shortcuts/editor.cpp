/*
 * Draws the shortcuts section of the preferences and catches the key press that assigns a
 * shortcut. The Assign button puts a command into `capture`; from then on capture_shortcut takes
 * the keyboard input until a key that is no modifier arrives, and assigns it. Other changes and
 * the file dialogs are put off until drawing is over, as the rows on screen are built from the
 * same preferences. What came of an assignment or a file goes into `status`, which the next
 * drawing shows.
 */
#include "ui/shortcuts/editor.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "ui/app/after_drawing.h"
#include "ui/app/bindings.h"
#include "ui/app/file_dialogs.h"
#include "ui/kit/kit.h"
#include "ui/prefs/records/shortcut_text.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/shortcuts/changes.h"

namespace qm::ui {
namespace {

constexpr double kSearchWidth = 200;
constexpr double kRowHeight = 24;
constexpr double kRowSpacing = 6;
constexpr double kMinTableHeight = 160;

struct ShortcutEditor {
  // At most one command waits at a time, so Assign on another row moves the wait there.
  std::optional<std::string> capture;  ///< The command that is waiting for a key.
  std::string search;
  std::string status;
};

template <class Ids>
std::string labels_of(const Ids& ids) {
  std::vector<std::string> labels;
  for (const std::string_view id : ids) labels.push_back(command_label(id));
  return join(labels, ", ");
}

/// Returns what to tell the user.
std::string assign(GuiApp& app, const std::string& command, const std::string& shortcut) {
  // The others keep the shortcut too, so the user is told about the clash and can settle it, and
  // nothing is lost silently.
  const Outcome outcome = set_shortcut(app, command, shortcut, OtherUsers::KeepIt);
  if (!outcome) return outcome.error();
  const auto others = outcome->at("conflicts").get<std::vector<std::string>>();
  if (!others.empty()) return tr_args("shortcuts.conflict", {{"shortcut", shortcut}, {"commands", labels_of(others)}});
  return tr_args("shortcuts.assigned", {{"shortcut", shortcut}, {"command", command_label(command)}});
}

void import_from_file(GuiApp& app) {
  const auto path = choose_file_to_open(app, FileDialogKind::Shortcuts);
  if (!path) return;
  const Outcome outcome = import_shortcuts_file(app, *path);
  // The result goes to the state and not to the caller, because this runs after the section was
  // drawn.
  app.state<ShortcutEditor>().status =
      outcome ? tr_args("shortcuts.imported",
                        {{"n", outcome->at("applied").get<std::size_t>()}, {"skipped", outcome->at("skipped").size()}})
              : outcome.error();
}

void export_to_file(GuiApp& app) {
  const auto path = choose_file_to_save(app, FileDialogKind::Shortcuts, "quillmere-shortcuts.json");
  if (!path) return;
  const Outcome outcome = export_shortcuts_file(app, *path);
  app.state<ShortcutEditor>().status = outcome ? tr_args("shortcuts.exported", {{"path", *path}}) : outcome.error();
}

void tool_row(GuiApp& app, kit::Ui& ui) {
  const std::string_view hint = tr("shortcuts.search");
  // The field grows with a long translated hint: a hint 230 wide gets 230 plus the padding on both
  // sides, and a short one gets 200.
  const double width =
      std::max(kSearchWidth, ui.painter().text_size(hint, kit::kBodyFont).x + 2 * kit::kControlPadding);
  kit::text_field(ui, hint, app.state<ShortcutEditor>().search, {.hint = hint, .width = width});
  if (kit::button(ui, tr("shortcuts.reset_all"))) run_after_drawing(app, "shortcut_reset", Json::object());
  if (kit::button(ui, tr("shortcuts.import"))) after_drawing(app, import_from_file);
  if (kit::button(ui, tr("shortcuts.export"))) after_drawing(app, export_to_file);
}

std::string conflicts_text(const std::vector<ShortcutConflict>& conflicts) {
  std::vector<std::string> groups;
  for (const auto& [shortcut, commands] : conflicts) groups.push_back(shortcut + ": " + labels_of(commands));
  return tr_args("shortcuts.conflicts", {{"list", join(groups, "; ")}});
}

/// `needle` is in lower case. A shortcut matches only as a whole, or "s" would find every one with Shift.
bool matches(const ShortcutRow& row, const std::string& needle) {
  // The id is searched as it is, so it must be in lower case. The label is tried both as given and
  // translated. An empty needle is contained in any id, so a blank search keeps all rows.
  return row.id.contains(needle) || to_lower(row.label).contains(needle) ||
         to_lower(tr_label(row.id, row.label)).contains(needle) || (row.shortcut && to_lower(*row.shortcut) == needle);
}

// Shared by the buttons and the header, which has to reserve the same widths for its columns to
// line up.
double button_width(const kit::Ui& ui, std::string_view key) {
  return ui.painter().text_size(tr(key), kit::kSmallFont).x + 2 * kit::kControlPadding;
}

void row_buttons(GuiApp& app, kit::Ui& ui, const ShortcutRow& row) {
  const auto button = [&](std::string_view key, bool enabled) {
    return kit::button(ui, kit::Text(tr(key)).small(),
                       {.style = kit::ButtonStyle::Small, .enabled = enabled, .width = button_width(ui, key)});
  };
  if (button("shortcuts.assign", true)) {
    ShortcutEditor& editor = app.state<ShortcutEditor>();
    editor.capture = row.id;
    editor.status.clear();
    // This row's shortcut cell was drawn before its buttons, so the prompt to press a key needs
    // another frame to appear.
    ui.ctx().request_repaint();
  }
  if (button("shortcuts.remove", row.shortcut.has_value())) {
    // The null shortcut tells the command to take the shortcut away, which differs from a reset to
    // the default.
    run_after_drawing(app, "shortcut_set", {{"command", row.id}, {"shortcut", nullptr}});
  }
  // Enabled just when there is something to reset, which includes a default that was taken away.
  if (button("shortcuts.reset", row.shortcut != row.default_shortcut)) {
    run_after_drawing(app, "shortcut_reset", {{"command", row.id}});
  }
}

kit::Text shortcut_cell(const GuiApp& app, const ShortcutRow& row, const std::vector<ShortcutConflict>& conflicts) {
  // The waiting command shows the prompt even if it has a shortcut, so this test comes before the
  // others.
  if (app.state<ShortcutEditor>().capture == row.id) return kit::Text(tr("shortcuts.press")).in(&kit::Palette::accent);
  if (!row.shortcut) return kit::Text("—").mono().weak();
  const kit::Text text = kit::Text(*row.shortcut).mono();
  const bool shared = std::ranges::find(conflicts, *row.shortcut, &ShortcutConflict::shortcut) != conflicts.end();
  return shared ? text.error() : text;
}

/// The label gets what `right` leaves.
kit::Response table_row(kit::Ui& ui, const kit::Text& label, kit::Body right) {
  kit::Response response;
  ui.row([&](kit::Ui& row) {
    row.set_spacing({kRowSpacing, 0});
    row.right(right);
    response = kit::label(row, label);
  });
  return response;
}

void header_row(kit::Ui& ui) {
  table_row(ui, kit::Text(tr("shortcuts.command")).bold(), [](kit::Ui& right) {
    kit::label(right, kit::Text(tr("shortcuts.shortcut")).bold());
    // These keys must keep the order of row_buttons, and the heading before them stands where
    // command_row puts the shortcut cell.
    for (const auto* key : {"shortcuts.assign", "shortcuts.remove", "shortcuts.reset"}) {
      right.allocate({button_width(right, key), kRowHeight});
    }
  });
}

void command_row(GuiApp& app, kit::Ui& ui, const ShortcutRow& row, const std::vector<ShortcutConflict>& conflicts) {
  const std::string label = tr_label(row.id, row.label);
  table_row(ui, row.menu.empty() ? kit::Text(label).secondary() : kit::Text(label), [&](kit::Ui& right) {
    kit::label(right, shortcut_cell(app, row, conflicts));
    // Commands without a menu are drawn in the secondary colour, and their tooltip has the id
    // alone.
    row_buttons(app, right, row);
  }).tooltip(row.menu.empty() ? std::string(row.id) : fmt::format("{} ({})", row.menu, row.id));
}

}  // namespace

void shortcuts_section(GuiApp& app, kit::Ui& ui) {
  const ShortcutEditor& editor = app.state<ShortcutEditor>();
  ui.wrapping_row([&](kit::Ui& row) { tool_row(app, row); });

  std::vector<ShortcutRow> rows = shortcut_rows(app.ui_state.prefs);
  // Found before the search thins out the rows, so a shortcut shared with a hidden command is
  // still marked.
  const std::vector<ShortcutConflict> conflicts = shortcut_conflicts(rows);
  if (!conflicts.empty()) kit::label(ui, kit::Text(conflicts_text(conflicts)).error());
  if (!editor.status.empty()) kit::label(ui, kit::Text(editor.status).secondary());

  const std::string needle = to_lower(trim(editor.search));
  std::erase_if(rows, [&](const ShortcutRow& row) { return !matches(row, needle); });
  // In a low window the table keeps 160 and doesn't shrink to nothing.
  const double height = std::max(ui.available().height(), kMinTableHeight);
  kit::scroll_area(ui, "prefs_shortcuts", {.max_height = height}, [&](kit::Ui& table) {
    header_row(table);
    kit::visible_rows(table, rows.size(), kRowHeight, [&](kit::Ui& line, std::size_t index) {
      // The scope is named by the command and not by the index, which shifts as the search
      // changes.
      line.scope(rows[index].id, [&](kit::Ui& scoped) { command_row(app, scoped, rows[index], conflicts); });
    });
  });
}

// A modal pauses the capture without ending it: `capture` stays set and counts again once the
// modal is gone.
bool is_capturing_shortcut(const GuiApp& app) { return app.state<ShortcutEditor>().capture && !app.modal; }

void capture_shortcut(GuiApp& app, kit::Input& input) {
  if (!is_capturing_shortcut(app)) return;
  // Text, clipboard and key events are all taken out of the input, so that a press such as Ctrl+V
  // is not also typed, pasted or run as a command.
  input.consume_all<desktop::TextEvent>();
  input.consume_all<desktop::ClipboardEvent>();
  const auto keys = input.consume_all<desktop::KeyEvent>();
  // Ctrl goes down before the key that it modifies.
  const auto press = std::ranges::find_if(keys, [](const desktop::KeyEvent& event) {
    return event.transition == desktop::Transition::Pressed && !is_modifier(event.key);
  });
  // With nothing but releases and modifiers the capture goes on, and a later call sees the real
  // key.
  if (press == keys.end()) return;
  ShortcutEditor& editor = app.state<ShortcutEditor>();
  // is_capturing_shortcut has made sure that there is a value to take. The wait ends here, whether
  // or not the assignment succeeds.
  const std::string command = *std::exchange(editor.capture, std::nullopt);
  // Escape ends the wait without a change, so it can't be assigned in this way, even with
  // modifiers.
  if (press->key != kit::Key::Escape) editor.status = assign(app, command, chord_text(press->key, press->modifiers));
}

void cancel_shortcut_capture(GuiApp& app) { app.state<ShortcutEditor>().capture.reset(); }

}  // namespace qm::ui
