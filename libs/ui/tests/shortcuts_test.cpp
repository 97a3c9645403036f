/*
 * Checks how shortcut texts are read, assigned, shared, imported and edited. Assignments end up in
 * `prefs.shortcuts`, which maps a command to its key and holds only what differs from the
 * defaults, so an empty map means that the defaults apply. Tests that press keys or click use a
 * drawn app, while those that need only commands and lookups use `blank_app`. Rows are always
 * built from the defaults plus this map, which is why resetting a command is the same as removing
 * its entry.
 */
#include <gmock/gmock.h>

#include "engine/tool_input.h"
#include "json/json.h"
#include "ui/app/bindings.h"
#include "ui/prefs/records/shortcut_text.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/shortcuts/editor.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using kit::Key;
using testing::Contains;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::Not;
using testing::Pair;
using testing::StartsWith;

std::string command_on(const TestApp& t, std::string_view key) {
  // Looks the key up by its text without pressing it. A key without a command gives an empty
  // string, so a failed check still prints something readable.
  const auto row = command_for_key_press(t.app.ui_state.prefs, key);
  return row ? std::string(row->id) : "";
}

/// Without the cost of drawing anything.
TestApp blank_app() {
  // The drawing function is empty, so commands and lookups work but there are no widgets to click.
  return TestApp([](GuiApp&, kit::Ui&) {});
}

TEST(ShortcutText, HasOneFormForEverySpelling) {
  // Modifiers get a fixed order and several names share one form, so "cmd" and "Ctrl" together
  // become a single Ctrl. Plus and comma are written as words; a plus sign also joins the parts of
  // a shortcut.
  const std::pair<std::string_view, std::string_view> cases[]{{" shift+ctrl+k ", "Ctrl+Shift+K"},
                                                              {"cmd+Ctrl+s", "Ctrl+S"},
                                                              {"option+f4", "Alt+F4"},
                                                              {"ctrl+UP", "Ctrl+Up"},
                                                              {"esc", "Escape"},
                                                              {"RETURN", "Enter"},
                                                              {"del", "Delete"},
                                                              {"+", "Plus"},
                                                              {"alt+,", "Alt+Comma"},
                                                              {"Ctrl+PageDown", "Ctrl+PageDown"}};
  for (const auto& [text, canonical] : cases) EXPECT_EQ(format_shortcut(text), canonical) << text;
  // Spaces are dropped only at the ends, not around the plus sign. Letter case is ignored for "UP"
  // but not for "pagedown". A repeated modifier is accepted in "cmd+Ctrl+s", yet not a chain of
  // eight.
  for (const auto* text : {"", " ", "Ctrl + K", "Ctrl+", "Ctrl++", "Hyper+K", "ctrl+pagedown", "é",
                           "Ctrl+Ctrl+Ctrl+Ctrl+Ctrl+Ctrl+Ctrl+Ctrl+K"}) {
    EXPECT_EQ(format_shortcut(text), std::nullopt) << text;
  }
}

TEST(Shortcuts, NoTwoDefaultsCollide) { EXPECT_THAT(shortcut_conflicts(shortcut_rows({})), IsEmpty()); }

TEST(Shortcuts, AnAssignedKeyRunsItsCommandAndTheOldOneNoLonger) {
  TestApp t;
  // The command name is trimmed and put in lower case and the key gets its standard form, so the
  // map holds "circle" with "Ctrl+K".
  t.run("shortcut_set", {{"command", " Circle "}, {"shortcut", "ctrl+k"}});
  t.run("shortcut_set", {{"command", "toggle_axes"}, {"shortcut", "F7"}});
  EXPECT_THAT(t.app.ui_state.prefs.shortcuts, ElementsAre(Pair("circle", "Ctrl+K"), Pair("toggle_axes", "F7")));
  // C is the default key of the circle tool, and must stop working once another key is assigned.
  t.key(Key::C);
  EXPECT_EQ(active_tool_id(t.app.session), "select");
  t.key(Key::K, kit::kCtrl);
  EXPECT_EQ(active_tool_id(t.app.session), "circle");
  t.key(Key::F7);
  EXPECT_FALSE(t.app.ui_state.show_axes);

  // Giving a command its default key removes its entry, and so does null. With no entries left,
  // the session holds no bindings of its own either.
  t.run("shortcut_set", {{"command", "circle"}, {"shortcut", "c"}});
  t.run("shortcut_set", {{"command", "toggle_axes"}, {"shortcut", nullptr}});
  EXPECT_THAT(t.app.ui_state.prefs.shortcuts, IsEmpty());
  EXPECT_FALSE(t.app.session.key_bindings);
}

TEST(Shortcuts, TheKeysOfTheClipboardAndTheArrowsCanBeGivenAway) {
  TestApp t;
  Session& session = t.app.session;
  t.run("line", {{"points", {{0, 0, 0}, {10, 0, 0}}}});
  t.run("select_all");
  // One import frees Ctrl+X, moves copy to F3 and gives Ctrl+C and Alt+Left to tools. Each press
  // below must follow the new table, not a fixed meaning of the key.
  t.run("shortcuts_import",
        {{"shortcuts", {{"cut", ""}, {"copy", "F3"}, {"circle", "Ctrl+C"}, {"polygon", "Alt+Left"}}}});
  t.key(Key::X, kit::kCtrl);
  EXPECT_FALSE(session.clipboard);
  t.key(Key::F3);
  EXPECT_EQ(t.clipboard(), "Quillmere entities");
  t.key(Key::C, kit::kCtrl);
  EXPECT_EQ(active_tool_id(session), "circle");
  t.key(Key::Left, {.alt = true});
  EXPECT_EQ(active_tool_id(session), "polygon");
  // Shift+Insert was not given away, so it still starts a paste, now of what F3 copied.
  t.key(Key::Insert, {.shift = true});
  EXPECT_EQ(active_tool_id(session), "paste");
}

TEST(Shortcuts, ASharedKeyIsReportedOrTakenOver) {
  TestApp t = blank_app();
  // Without `replace` the key is shared: the answer names the other command, and a press of L
  // still goes to the line tool.
  EXPECT_EQ(t.run("shortcut_set", {{"command", "polygon"}, {"shortcut", "l"}})["conflicts"], Json{"line"});
  EXPECT_EQ(command_on(t, "L"), "line");
  EXPECT_EQ(t.run("shortcut_set", {{"command", "polygon"}, {"shortcut", "L"}, {"replace", true}})["conflicts"],
            Json::array());
  EXPECT_EQ(command_on(t, "L"), "polygon");

  // The answer repeats the name as it was sent, although the lookup ignores case. Only the entry
  // of the line tool goes; polygon keeps L, so the two share it again.
  EXPECT_EQ(t.run("shortcut_reset", {{"command", "LINE"}})["reset"], "LINE");
  EXPECT_THAT(t.app.ui_state.prefs.shortcuts, ElementsAre(Pair("polygon", "L")));
  EXPECT_EQ(t.run("shortcut_reset", {{"command", nullptr}})["reset"], "all");
  EXPECT_THAT(t.app.ui_state.prefs.shortcuts, IsEmpty());
}

TEST(Shortcuts, ARequestThatFailsChangesNothing) {
  TestApp t = blank_app();
  // One assignment exists beforehand, so the last check also shows that a failed request does not
  // clear what was there.
  t.run("shortcut_set", {{"command", "line"}, {"shortcut", "K"}});
  // (4 << 20) + 1 is 4194305 bytes, one more than 4 MiB. The other file starts with a complete
  // object, so it fails only if the text after it is noticed too.
  t.folder.write("large.json", std::string((4 << 20) + 1, ' '));
  t.folder.write("broken.json", R"({"line": "J"} x)");
  // For the two files, `folder /` joins the folder and the whole message, which gives the full
  // path followed by the error text.
  const std::tuple<std::string_view, Json, std::string> cases[]{
      {"shortcut_set", {{"command", "prune"}, {"shortcut", "J"}}, "unknown command `prune`"},
      {"shortcut_set", {{"command", "line"}, {"shortcut", "Ctrl+Nope"}}, "`Ctrl+Nope` is not a shortcut"},
      {"shortcut_set", {{"shortcut", "J"}}, "`shortcut_set` needs"},
      {"shortcut_reset", {{"command", 7}}, "`shortcut_reset` needs"},
      {"shortcuts_import", Json::object(), "`shortcuts_import` needs"},
      {"shortcuts_import", {{"shortcuts", Json::array()}}, "`shortcuts` must be an object"},
      {"shortcuts_import", {{"shortcuts", {{"line", "J"}}}, {"format", "x"}}, "not a quillmere-shortcuts file"},
      {"shortcuts_import", {{"path", t.folder / "large.json"}}, t.folder / "large.json is too large"},
      {"shortcuts_import", {{"path", t.folder / "broken.json"}}, t.folder / "broken.json: "},
  };
  for (const auto& [command, params, error] : cases) EXPECT_THAT(t.error(command, params), StartsWith(error));
  EXPECT_THAT(t.app.ui_state.prefs.shortcuts, ElementsAre(Pair("line", "K")));
}

TEST(Shortcuts, AnImportSkipsBadEntries) {
  TestApp t = blank_app();
  // "line" has no text, "move" has an unknown modifier and "prune" is no command, so these three
  // are skipped. "version" is passed over without being listed. That leaves polygon and save, so 2
  // are applied, and R is already taken, which gives 1 conflict.
  const Json entries{{"line", 5}, {"move", "Hyper+M"}, {"polygon", "r"}, {"prune", "J"}, {"save", ""}, {"version", 7}};
  EXPECT_EQ(t.run("shortcuts_import", {{"shortcuts", entries}}),
            (Json{{"applied", 2}, {"conflicts", 1}, {"skipped", {"line", "move", "prune"}}}));
  EXPECT_THAT(t.app.ui_state.prefs.shortcuts, ElementsAre(Pair("polygon", "R"), Pair("save", "")));
}

TEST(ShortcutEditor, TakesTheNextWholeChordAndKeepsItFromTheWindow) {
  TestApp t;
  t.run("preferences", {{"open", true}, {"section", "Shortcuts"}});
  t.fill("Search commands or shortcuts", "polygon");
  t.click("Assign");
  // Escape ends the capture instead of being assigned.
  t.key(Key::Escape);
  EXPECT_FALSE(is_capturing_shortcut(t.app));
  EXPECT_THAT(t.app.ui_state.prefs.shortcuts, IsEmpty());

  t.click("Assign");
  // Ctrl alone does not finish a shortcut; the editor waits for the key that completes it.
  t.send({desktop::KeyEvent{Key::ControlLeft, desktop::Transition::Pressed, kit::kCtrl}});
  EXPECT_TRUE(t.has("Press a key…"));
  t.key(Key::S, kit::kCtrl);
  // Had the window also received Ctrl+S, Save would have asked for a file. The shared key is
  // assigned all the same, and reported.
  EXPECT_THAT(t.file_requests, IsEmpty());
  EXPECT_TRUE(t.has("Ctrl+S is also used by Save."));
  EXPECT_TRUE(t.has("Conflicts: Ctrl+S: Polygon, Save"));
  t.keep_picture("shortcut-conflict");

  t.click("Assign");
  t.key(Key::Enter);
  EXPECT_TRUE(t.has("Enter now runs Polygon."));
  EXPECT_FALSE(is_capturing_shortcut(t.app));

  t.click("Assign");
  // Leaving the section must end the capture, or later keys would still go to an editor that is no
  // longer in view.
  t.click("General");
  EXPECT_FALSE(is_capturing_shortcut(t.app));
}

TEST(ShortcutEditor, CarriesShortcutsThroughAFile) {
  TestApp t(shortcuts_section);
  t.run("shortcut_set", {{"command", "polygon"}, {"shortcut", "Alt+P"}});
  // The search also finds commands by their key, which leaves the row of Save for Remove.
  t.fill("Search commands or shortcuts", "ctrl+s");
  t.click("Remove");
  // A copy, because Reset All empties the map before the import is compared with it.
  const auto own = t.app.ui_state.prefs.shortcuts;
  EXPECT_THAT(own, ElementsAre(Pair("polygon", "Alt+P"), Pair("save", "")));

  // One answer for the export dialog and one for the import dialog, both naming the same file.
  t.file_answers = {t.folder / "keys.json", t.folder / "keys.json"};
  t.click("Export…");
  EXPECT_THAT(t.folder.read("keys.json"),
              StartsWith("{\n  \"format\": \"quillmere-shortcuts\",\n  \"shortcuts\": {\n"));
  t.click("Reset All");
  EXPECT_THAT(t.app.ui_state.prefs.shortcuts, IsEmpty());
  t.click("Import…");
  EXPECT_EQ(t.app.ui_state.prefs.shortcuts, own);
}

}  // namespace
}  // namespace qm::ui
