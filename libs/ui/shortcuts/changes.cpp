/*
 * Changes the shortcuts in the preferences, one at a time, by reset or by import, and exports
 * them. The preferences hold just the differences from the defaults, and shortcut_rows combines
 * the two into one row per command, against which ids and texts are checked. Each change ends with
 * apply_shortcuts, without which the new bindings would not take effect. Export and import share
 * one format, in which an empty text means that a command has no shortcut.
 */
#include "ui/shortcuts/changes.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/file.h"
#include "base/text.h"
#include "json/json.h"
#include "ui/app/bindings.h"
#include "ui/app/documents.h"
#include "ui/app/params.h"
#include "ui/prefs/records/shortcut_text.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr std::string_view kFileFormat = "quillmere-shortcuts";
constexpr std::size_t kMaxImportedEntries = 2000;
constexpr int kFileVersion = 1;
constexpr std::uint64_t kMaxFileBytes = 4 << 20;
constexpr std::size_t kMaxListedSkips = 50;
constexpr std::size_t kMaxEchoedChars = 40;

std::string canonical_id(std::string_view command) { return ascii_lower(trim(command)); }

/// Only what differs from the default is kept.
void store_shortcut(Preferences& prefs, const ShortcutRow& row, const std::optional<std::string>& shortcut) {
  // With the default Ctrl+K, setting Ctrl+K erases the entry, Ctrl+J stores "Ctrl+J", and none
  // stores "". The empty text is needed because a missing entry means the default. Where there is
  // no default, none erases the entry as well.
  if (shortcut == row.default_shortcut) {
    prefs.shortcuts.erase(std::string(row.id));
  } else {
    prefs.shortcuts[std::string(row.id)] = shortcut.value_or("");
  }
}

// The pointer leads into `rows`, which must outlive it unchanged. The row ids are compared as they
// are, so they have to be in the trimmed lower-case form of canonical_id.
Result<const ShortcutRow*> find_row(const std::vector<ShortcutRow>& rows, std::string_view command) {
  const auto row = std::ranges::find(rows, canonical_id(command), &ShortcutRow::id);
  if (row == rows.end()) return fail(fmt::format("unknown command `{}`", first_chars(command, kMaxEchoedChars)));
  return &*row;
}

// Blank text succeeds with nullopt, and text that can't be read is an error. Otherwise the result
// has the spelling of format_shortcut, so that equal shortcuts compare equal as strings.
Result<std::optional<std::string>> shortcut_or_none(std::string_view text) {
  text = trim(text);
  std::optional<std::string> shortcut = format_shortcut(text);
  if (shortcut || text.empty()) return shortcut;
  return fail(fmt::format("`{}` is not a shortcut like Ctrl+Shift+K", first_chars(text, kMaxEchoedChars)));
}

// Accepts both the exported form, with the entries under "shortcuts", and a plain object of
// entries. The result points into `value`.
Result<const Json*> entries_to_import(const Json& value) {
  if (!value.is_object()) return fail("expected a JSON object of command ids and shortcuts");
  const Json* inner = find_param(value, "shortcuts");
  if (inner && !inner->is_object()) return fail("`shortcuts` must be an object of command ids and shortcuts");
  // A missing "format" is accepted, but one that is present must match; a "format" that isn't text
  // is refused too.
  if (find_param(value, "format") && param_text(value, "format") != kFileFormat) {
    return fail(fmt::format("not a {} file", kFileFormat));
  }
  const Json* entries = inner ? inner : &value;
  if (entries->size() > kMaxImportedEntries)
    return fail(fmt::format("too many shortcuts (at most {})", kMaxImportedEntries));
  return entries;
}

// Returns false for an entry to be skipped, and then changes nothing. An empty text is valid and
// takes the shortcut away, while null is not a string and is skipped.
bool import_entry(Preferences& prefs, const std::vector<ShortcutRow>& rows, std::string_view command,
                  const Json& text) {
  if (!text.is_string()) return false;
  const auto row = find_row(rows, command);
  const auto shortcut = shortcut_or_none(text.get_ref<const std::string&>());
  if (row && shortcut) store_shortcut(prefs, **row, *shortcut);
  return row && shortcut;
}

}  // namespace

Outcome set_shortcut(GuiApp& app, std::string_view command, std::string_view text, OtherUsers others) {
  Preferences& prefs = app.ui_state.prefs;
  const std::vector<ShortcutRow> rows = shortcut_rows(prefs);
  // The command and the text are both checked before the first change, so an error leaves the
  // preferences as they were.
  const ShortcutRow* row = QM_TRY(find_row(rows, command));
  const std::optional<std::string> shortcut = QM_TRY(shortcut_or_none(text));

  Json conflicts = Json::array();
  for (const ShortcutRow& other : rows) {
    if (!shortcut || other.shortcut != shortcut || &other == row) continue;
    if (others == OtherUsers::LoseIt) {
      // An empty entry is written, not erased: erasing would give the other command its default
      // back, which may be this very shortcut.
      prefs.shortcuts[std::string(other.id)].clear();
    } else {
      conflicts.push_back(other.id);
    }
  }
  store_shortcut(prefs, *row, shortcut);
  apply_shortcuts(app);
  return Json{{"command", command}, {"conflicts", conflicts}, {"shortcut", shortcut ? Json(*shortcut) : Json()}};
}

Json reset_shortcuts(GuiApp& app, std::optional<std::string_view> command) {
  // Dropping the entry is what restores the default. Both ids are normalised, so an entry stored
  // in another spelling goes as well. An id without an entry changes nothing and still succeeds.
  std::erase_if(app.ui_state.prefs.shortcuts,
                [&](const auto& entry) { return !command || canonical_id(entry.first) == canonical_id(*command); });
  apply_shortcuts(app);
  return {{"reset", command.value_or("all")}};
}

Json export_shortcuts(const Preferences& prefs) {
  Json shortcuts = Json::object();
  for (const ShortcutRow& row : shortcut_rows(prefs)) {
    // A command whose default was taken away is written as "", so that an import takes it away
    // again. Those with neither a shortcut nor a default are left out.
    if (row.shortcut || row.default_shortcut) shortcuts[row.id] = row.shortcut.value_or("");
  }
  return {{"format", kFileFormat}, {"shortcuts", shortcuts}, {"version", kFileVersion}};
}

Outcome export_shortcuts_file(GuiApp& app, const std::string& path) {
  const Json content = export_shortcuts(app.ui_state.prefs);
  QM_TRY(write_model_to_path(app, path, bytes_of(json::pretty(content))));
  return Json{{"path", path}, {"shortcuts", content.at("shortcuts")}};
}

Outcome import_shortcuts(GuiApp& app, const Json& value) {
  const Json* entries = QM_TRY(entries_to_import(value));
  Preferences& prefs = app.ui_state.prefs;
  const std::vector<ShortcutRow> rows = shortcut_rows(prefs);
  std::size_t applied = 0;
  Json skipped = Json::array();
  for (const auto& [command, text] : entries->items()) {
    // In the plain form these two may stand among the commands; they are neither applied nor
    // reported as skipped.
    if (command == "format" || command == "version") continue;
    if (import_entry(prefs, rows, command, text)) {
      // Bad entries don't stop the import. Of 70, the first 50 are listed.
      ++applied;
    } else if (skipped.size() < kMaxListedSkips) {
      skipped.push_back(first_chars(command, kMaxEchoedChars));
    }
  }
  apply_shortcuts(app);
  // The rows are built anew, since those above date from before the import.
  return Json{
      {"applied", applied}, {"conflicts", shortcut_conflicts(shortcut_rows(prefs)).size()}, {"skipped", skipped}};
}

Outcome import_shortcuts_file(GuiApp& app, const std::string& path) {
  const auto bytes = read_file_limited(path, kMaxFileBytes);
  if (!bytes) {
    const FileError& error = bytes.error();
    return fail(error.exceeded_limit ? error.path + " is too large for a shortcuts file" : error.message());
  }
  const auto value = json::parse(text_of(*bytes));
  if (!value) return fail(fmt::format("{}: {}", lossy_utf8(path), value.error().text()));
  return import_shortcuts(app, *value);
}

}  // namespace qm::ui
