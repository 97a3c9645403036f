/*
 * Runs the Extension Manager and the Script Console against extensions written into the test
 * folder, from install and reload to disable and uninstall. `source` writes an extension,
 * `install_extension_from_ui` or the manager's buttons install it, and its commands then appear on
 * the toolbar strip, the ribbon and the menu. Installing needs `attach` to run first; the console
 * works without it. Console lines, the history and the selected extension are read through
 * `state`, which refers into the application.
 */
#include "ui/panels/extensions/extension_windows.h"

#include <mutex>
#include <set>

#include <gmock/gmock.h>

#include "base/log.h"
#include "engine/host.h"
#include "ext/host.h"
#include "ui/app/file_dialogs.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::ElementsAre;

// Registers one command that asks for the toolbar and one that does not, so tests can tell where
// each shows up. The `print` runs while the script loads and leaves a log line that proves it did.
constexpr std::string_view kBorders = R"(
command(#{id: "edge", label: "Draw Edge", tooltip: "One edge along red", toolbar: true,
          run: |p| { run("line", #{points: [[0, 0, 0], [10, 0, 0]]}); "drawn" }});
command(#{id: "quiet", label: "Quiet", run: |p| 1});
print("borders ready");
)";

// The permissions go between the brackets as they are, so the caller supplies the quotes:
// "\"modify_model\"" gives a list of one.
std::string manifest(std::string_view id, std::string_view version, std::string_view permissions) {
  return fmt::format(
      "id = \"{}\"\nname = \"Borders\"\nversion = \"{}\"\nauthor = \"Ann\"\nlicense = \"MIT\"\n"
      "min_app_version = \"0.1.0\"\nentry = \"main.rhai\"\ndescription = \"Edges of beds.\"\npermissions = [{}]\n",
      id, version, permissions);
}

struct ExtensionWindows : testing::Test {
  TestApp t;
  // Declared after `t` because it is initialised from `t.app`; members are built in the order of
  // declaration.
  ExtensionUiState& state = extension_ui(t.app);

  /// An extension folder outside the extensions folder, ready to be installed.
  std::string source(std::string_view version = "1.0.0", std::string_view script = kBorders) {
    // A later call overwrites the same folder under the same id, so `source("2.0.0")` is an update
    // of "borders" and not a second extension. The permission is needed by "Draw Edge", which
    // changes the model.
    t.folder.write("source/extension.toml", manifest("borders", version, "\"modify_model\""));
    t.folder.write("source/main.rhai", script);
    return t.folder / "source";
  }
  // Left to the tests instead of the fixture, so that the state without an extensions folder can
  // be tested too.
  void attach() {
    attach_extensions_at_start(t.app, t.folder / "extensions");
    t.settle();
  }
  void open_manager() { t.run("extension_manager", {{"on", true}}); }
  // The Script Console must be open, since the field is found among the drawn widgets.
  void type_in_console(std::string_view code) {
    t.click({WidgetKind::TextField, "hxd_console_in"});
    t.type(code);
    t.key(kit::Key::Enter);
  }
  /// The labels drawn in the windows titled `titles`, below their title bars.
  std::set<std::string> labels_in(std::initializer_list<std::string_view> titles) {
    std::set<std::string> labels;
    for (const std::string_view title : titles) {
      const kit::Rect bar = t.widget({WidgetKind::Window, std::string(title)}).rect;
      for (const kit::WidgetRecord& record : t.context().widgets()) {
        // Matches by position: a label counts when its clip area starts below the title bar and
        // lies within the bar's width. Anything else drawn in that column would count too. The set
        // drops repeats and order.
        if (record.clip.min.y >= bar.max.y && record.clip.min.x >= bar.min.x && record.clip.max.x <= bar.max.x)
          labels.insert(record.label);
      }
    }
    return labels;
  }
  std::vector<std::string> console() const {
    std::vector<std::string> lines;
    // Errors get "! " in front, so one list can check text, kind and order together.
    for (const ConsoleLine& line : state.console_lines) lines.push_back((line.is_error ? "! " : "") + line.text);
    return lines;
  }
};

TEST_F(ExtensionWindows, TheConsoleWorksBeforeTheExtensionsFolderIsAttached) {
  open_manager();
  EXPECT_TRUE(t.has("No extensions folder here (the Script Console still works)."));
  EXPECT_FALSE(t.widget({WidgetKind::Button, "Install…"}).enabled);
  install_extension_from_ui(t.app, source());
  EXPECT_EQ(t.status(), "Install extension: there is no extensions folder here");

  t.run("script_console");
  // The typed line break stays part of a single input, which is echoed once. After it come the
  // printed text and the value of the last expression.
  type_in_console("print(\"hi\");\n40 + 2");
  EXPECT_THAT(console(), ElementsAre("> print(\"hi\");\n40 + 2", "hi", "= 42"));
}

TEST_F(ExtensionWindows, AValueThatHoldsItselfShowsInTheConsoleAndTextPastTheLimitFailsThere) {
  t.run("script_console");
  // The closure captures the map that holds it, so the value contains itself. Writing it out must
  // stop at the function's name and not follow the capture.
  type_in_console("let x = #{}; x.a = || x; x");
  // Five thousand keys of more than 1000 characters make over five million characters of text. The
  // conversion must end in an error line and not in an ever larger string.
  const std::string keys = "let k = \"k\"; k.pad(1000, \"y\"); let m = #{}; for i in 0..5000 { m[k + i] = i; } `${m}`";
  run_console_input(t.app, keys);
  // Uses the `x` of the first input: variables last from one input to the next, even after the
  // failed one between.
  run_console_input(t.app, "x.a.call().a");
  EXPECT_THAT(console(), ElementsAre("> let x = #{}; x.a = || x; x", "= #{\"a\": Fn(anon$1_20)}", "> " + keys,
                                     testing::StartsWith("! Length of string too large (size limit)"), "> x.a.call().a",
                                     "= Fn(anon$1_20)"));
}

TEST_F(ExtensionWindows, ConsoleInputIsTrimmedAtTheEndAndKeptOnceInTheHistory) {
  // Input that is all white space leaves no line and no history entry.
  run_console_input(t.app, " \n \t");
  EXPECT_TRUE(state.console_lines.empty());
  EXPECT_TRUE(state.console_history.empty());

  // Spaces in front are kept and those at the end are cut, so this input and the next are the same
  // text.
  run_console_input(t.app, "  let x = 1  \n");
  run_console_input(t.app, "  let x = 1");
  run_console_input(t.app, "y");
  run_console_input(t.app, "  let x = 1");
  EXPECT_THAT(console(), ElementsAre(">   let x = 1", ">   let x = 1", "> y",
                                     "! Variable not found: y (line 1, position 1)", ">   let x = 1"));
  // A repeat straight after itself is kept once, but the same text after "y" is a new entry.
  EXPECT_THAT(state.console_history, ElementsAre("  let x = 1", "y", "  let x = 1"));

  for (int i = 0; i < 300; ++i) run_console_input(t.app, fmt::format("{}", i));
  ASSERT_EQ(state.console_lines.size(), kMaxConsoleLines);
  // Each number adds an echo and a result. The 300 inputs after the first five lines make 605
  // lines, and keeping those from "> 50" on leaves 250 × 2 = 500.
  EXPECT_EQ(state.console_lines.front().text, "> 50");
  EXPECT_EQ(state.console_lines.back().text, "= 299");
}

TEST_F(ExtensionWindows, TheConsoleRunsOnEnterAndCtrlUpRecallsTheLastInput) {
  t.run("script_console");
  t.click({WidgetKind::TextField, "hxd_console_in"});
  t.key(kit::Key::Up, kit::kCtrl);
  // With no history there is nothing to recall, and the field stays empty.
  EXPECT_EQ(state.console_input, "");
  t.type("1 + 1");
  // Shift+Enter breaks the line without running it, so both lines run together as 1 + 1 * 3 = 4.
  t.key(kit::Key::Enter, kit::kShift);
  t.type("* 3");
  t.key(kit::Key::Enter);
  EXPECT_THAT(console(), ElementsAre("> 1 + 1\n* 3", "= 4"));
  EXPECT_EQ(state.console_input, "");
  t.key(kit::Key::Up, kit::kCtrl);
  t.settle();
  EXPECT_EQ(state.console_input, "1 + 1\n* 3");
  t.click("Clear");
  EXPECT_TRUE(state.console_lines.empty());
  // Clearing empties the output but leaves the history for recall.
  EXPECT_EQ(state.console_history.size(), 1);
}

TEST_F(ExtensionWindows, TheManagerAndTheConsoleOpenCascadedSoThatBothAreSeen) {
  open_manager();
  t.run("script_console");
  const kit::Rect manager = t.widget({WidgetKind::Window, "Extension Manager"}).rect;
  const kit::Rect console = t.widget({WidgetKind::Window, "Script Console"}).rect;
  // The console, drawn over the manager, starts below the manager's title bar and right of its middle.
  EXPECT_GE(console.min.y, manager.max.y);
  EXPECT_GT(console.min.x, manager.centre().x);
}

/// What the window writes to the program log about its extensions, from the moment it is installed.
class ExtensionRecords final : public LogSink {
 public:
  // The statics are set up once per process, so later calls return the same sink without
  // installing it again. Lines from earlier tests may therefore still be in it, and a test empties
  // it with `take` first.
  static ExtensionRecords& installed() {
    static ExtensionRecords records;
    static const bool once = install_log_sink(records);
    EXPECT_TRUE(once);
    return records;
  }

  // Lets through the extension records alone, so other log output cannot disturb the exact lists
  // compared below.
  bool enabled(LogLevel, std::string_view target) const override { return target == "quillmere_ui::extensions"; }
  void write(LogLevel level, std::string_view, std::string_view message) override {
    // `lines_` is touched only under `lock_`, so writing and taking may happen on different
    // threads.
    const std::scoped_lock hold(lock_);
    lines_.push_back(fmt::format("{} {}",
                                 level == LogLevel::Warn   ? "warn"
                                 : level == LogLevel::Info ? "info"
                                                           : "?",
                                 message));
  }
  std::vector<std::string> take() {
    const std::scoped_lock hold(lock_);
    // Hands over the lines and leaves the list empty, so the next call returns only what came
    // since.
    return std::exchange(lines_, {});
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

TEST_F(ExtensionWindows, AtStartEachLoadLineGoesToTheProgramLogAtItsOwnLevel) {
  ExtensionRecords& records = ExtensionRecords::installed();
  // Throws away what earlier tests logged.
  records.take();
  t.folder.write("extensions/borders/extension.toml", manifest("borders", "1.0.0", "\"modify_model\""));
  t.folder.write("extensions/borders/main.rhai", kBorders);
  // A key without a value is not valid TOML, so this manifest cannot be read.
  t.folder.write("extensions/broken/extension.toml", "id = ");
  attach();
  // "borders" sorts before "broken", yet the warning comes first: the unreadable manifest is
  // reported before any script runs. A script's own output precedes its "loaded" line.
  EXPECT_THAT(records.take(), ElementsAre(testing::StartsWith("warn extension broken: not loaded: extension.toml"),
                                          "info extension borders: borders ready", "info extension borders: loaded"));
}

TEST_F(ExtensionWindows, AnOverlayIsPartOfWhatThePortSaysTheToolShows) {
  // Sets the overlay straight in the session; no extension has to be installed for it.
  set_extension_overlay(t.app.session, "borders", {.points = {{{1, 2, 3}, {200, 0, 0, 255}}}});
  t.settle();
  EXPECT_EQ(t.call("tool.state")["preview"]["points"].size(), 1);
}

TEST_F(ExtensionWindows, AnInstalledExtensionIsSelectedAndShowsItsDetails) {
  attach();
  open_manager();
  EXPECT_TRUE(t.has("No extensions installed."));
  // Leaves a console entry in the log, which must disappear once an extension is selected.
  run_console_input(t.app, "6 * 7");
  t.settle();
  EXPECT_TRUE(t.has("[console] = 42"));
  // The field accepts the path of the manifest in place of its folder, and spaces around it are
  // trimmed.
  t.fill({WidgetKind::TextField, "install_path"}, "  " + source() + "/extension.toml ");
  t.click({WidgetKind::Button, "Install"});
  EXPECT_EQ(t.status(), "Installed Borders 1.0.0");
  EXPECT_EQ(state.selected_extension, "borders");
  EXPECT_TRUE(t.folder.has("extensions/borders/main.rhai"));
  for (const char* shown : {"Edges of beds.", "Ann", "modify_model", "ext.borders.edge, ext.borders.quiet",
                            "Needs Quillmere", "Licence", "[borders] borders ready"}) {
    EXPECT_TRUE(t.has(shown)) << shown;
  }
  // The log shows the selected extension's entries alone.
  EXPECT_FALSE(t.has("[console] = 42"));

  // A second install of the same id replaces the first.
  t.file_answers.push_back(source("2.0.0") + "/extension.toml");
  t.click({WidgetKind::Button, "Install…"});
  EXPECT_EQ(t.file_requests.back().filters.front().label, "Quillmere extension (*.zip, extension.toml)");
  EXPECT_EQ(t.status(), "Installed Borders 2.0.0");
  EXPECT_TRUE(t.has({WidgetKind::SelectableLabel, "Borders  2.0.0"}));
}

/// The text that the menu entry running `command` shows.
std::string menu_text(const Json& entries, std::string_view command) {
  for (const Json& entry : entries) {
    // The default keeps entries without a command, such as submenus, from raising an error.
    if (entry.value("command", "") == command) return entry["text"];
    if (entry.contains("children")) {
      // Searches depth first and goes on to the next entry when a submenu yields nothing; an empty
      // result means that no entry runs the command.
      if (std::string found = menu_text(entry["children"], command); !found.empty()) return found;
    }
  }
  return "";
}

TEST_F(ExtensionWindows, TheWindowsAndTheStripAreEnglishInEveryLanguageButTheMenuEntriesAreNot) {
  attach();
  install_extension_from_ui(t.app, source());
  open_manager();
  t.run("script_console");
  // An unknown variable puts an error line in the console, so the comparison covers messages as
  // well as buttons.
  run_console_input(t.app, "missing");
  t.settle();
  const std::set<std::string> english = labels_in({"Extension Manager", "Script Console"});
  // Makes sure the reference set holds the expected labels before other sets are compared with it.
  for (const char* shown : {"Install…", "Reload", "Uninstall", "Log", "Needs Quillmere", "modify_model", "Run", "Clear",
                            "> missing", "Variable not found: missing (line 1, position 1)"}) {
    EXPECT_TRUE(english.contains(shown)) << shown;
  }

  for (const char* language : {"fr", "nl"}) {
    t.run("language", {{"language", language}});
    EXPECT_EQ(labels_in({"Extension Manager", "Script Console"}), english) << language;
    // The console stands over the middle of the manager.
    t.run("script_console", {{"on", false}});
    t.hover({WidgetKind::Button, "Reload"});
    // A tooltip appears only after the pointer has rested for a while.
    t.wait(1);
    EXPECT_TRUE(t.has("Read the script again (after editing it)")) << language;
    // Shown again because `labels_in` looks for both windows in the next pass.
    t.run("script_console", {{"on", true}});
    EXPECT_TRUE(t.has({WidgetKind::Label, "Extensions"})) << language;
    EXPECT_NE(menu_text(t.call("menu.list"), "extension_manager"), "Extension Manager") << language;
    EXPECT_NE(menu_text(t.call("menu.list"), "script_console"), "Script Console") << language;
  }
  install_extension_from_ui(t.app, source("2.0.0"));
  // The language is still the last of the loop, and the status message is English all the same.
  EXPECT_EQ(t.status(), "Installed Borders 2.0.0");
}

TEST_F(ExtensionWindows, TheCheckboxReloadAndUninstallRunTheHostsCommands) {
  attach();
  install_extension_from_ui(t.app, source());
  open_manager();
  // The checkbox has no label, so it is found by its kind and an empty one.
  t.click({WidgetKind::Checkbox, ""});
  EXPECT_FALSE(ext::extension_host(t.app.session)->extensions().front().enabled);
  t.hover({WidgetKind::Checkbox, ""});
  t.wait(1);
  // The tooltip names what a click would do, so a disabled extension offers "Enable".
  EXPECT_TRUE(t.has("Enable"));
  t.click({WidgetKind::Checkbox, ""});
  EXPECT_TRUE(ext::extension_host(t.app.session)->extensions().front().enabled);

  // Edits the installed copy and not the source folder; Reload must read the script from disk
  // again.
  t.folder.write("extensions/borders/main.rhai", "print(\"edited\");");
  t.click("Reload");
  EXPECT_TRUE(t.has("[borders] edited"));
  t.click("Uninstall");
  EXPECT_EQ(t.status(), "Uninstalled borders");
  // The selection must go with the extension, or the manager would point at one that no longer
  // exists.
  EXPECT_FALSE(state.selected_extension);
  EXPECT_FALSE(t.folder.has("extensions/borders"));
  EXPECT_TRUE(t.has("No extensions installed."));
  // With nothing selected the log shows every extension's entries.
  EXPECT_TRUE(t.has("[borders] uninstalled"));
}

TEST_F(ExtensionWindows, AnExtensionWithoutAFolderCanBeReloadedButNotUninstalled) {
  ext::ExtensionManifest bare{.id = "bare", .name = "Bare", .version = "0.1", .entry = "main.rhai"};
  // Loaded straight through the host, with a script that is just "1" and no folder.
  ASSERT_TRUE(ext::extension_host(t.app.session)->load_extension(t.app.session, bare, "1", std::nullopt));
  state.selected_extension = "bare";
  open_manager();
  EXPECT_TRUE(t.has("none (read the model, draw overlays)"));
  EXPECT_TRUE(t.has("—"));
  EXPECT_TRUE(t.has({WidgetKind::Button, "Reload"}));
  // There is no folder to remove, so the button is left out, while the script can still be run
  // again.
  EXPECT_FALSE(t.has({WidgetKind::Button, "Uninstall"}));
}

TEST_F(ExtensionWindows, TheirCommandsGetAGroupOfTheExtensionOnTheExtensionsTab) {
  attach();
  install_extension_from_ui(t.app, source());
  // Hides the toolbar strip, so the "Draw Edge" button clicked below is the one on the ribbon.
  t.run("toggle_toolbar", {{"on", false}});
  t.run("ribbon_tab", {{"tab", "extensions"}});
  const auto groups = [&] { return t.call("ui.inspect")["ribbon"]["groups"]; };
  ASSERT_EQ(groups().size(), 2);
  // Index 0 is the group that stays when the extension is disabled; the extension's own group
  // follows it.
  const Json borders = groups()[1];
  EXPECT_EQ(borders["id"], "ext:Borders");
  EXPECT_EQ(borders["label"], "Borders");
  ASSERT_EQ(borders["items"].size(), 2);
  EXPECT_EQ(borders["items"][0]["id"], "ext.borders.edge");
  EXPECT_EQ(borders["items"][0]["size"], "large") << "it asked for a place on the toolbar";
  EXPECT_EQ(borders["items"][1]["id"], "ext.borders.quiet");
  EXPECT_EQ(borders["items"][1]["size"], "small");

  t.click({WidgetKind::Button, "Draw Edge"});
  EXPECT_EQ(t.app.session.model.root.edges.size(), 1);
  const Json bar = t.run("ribbon_quick_access", {{"add", "ext.borders.quiet"}})["quickAccess"];
  // The added command follows the three that were already on the bar.
  EXPECT_EQ(bar, Json({"save", "undo", "redo", "ext.borders.quiet"}));
  EXPECT_TRUE(t.has({WidgetKind::Button, "Quiet"})) << "on the quick-access bar";

  t.run("extensions.disable", {{"id", "borders"}});
  EXPECT_EQ(groups().size(), 1);
  EXPECT_EQ(t.run("ribbon_quick_access")["quickAccess"].size(), 3) << "left out while no extension offers it";
}

TEST_F(ExtensionWindows, TheExtensionsTabFollowsTheCommandsThatAScriptRegistersLater) {
  attach();
  // Running "more" registers "later", so the second command does not exist when the script has
  // loaded.
  install_extension_from_ui(t.app, source("1.0.0", R"(
command(#{id: "more", label: "More Beds", run: |p| { command(#{id: "later", label: "Later Beds", run: |q| 1}); 1 }});
)"));
  t.run("ribbon_tab", {{"tab", "extensions"}});
  const auto items = [&] { return t.call("ui.inspect")["ribbon"]["groups"][1]["items"].size(); };
  ASSERT_EQ(items(), 1);
  // Draws the ribbon several times with one item first, so a list kept from those frames would
  // show as stale after the click.
  for (int i = 0; i < 3; ++i) t.frame();
  t.click({WidgetKind::Button, "More Beds"});
  EXPECT_EQ(items(), 2);
  EXPECT_TRUE(t.has({WidgetKind::Button, "Later Beds"}));
  t.run("extensions.disable", {{"id", "borders"}});
  EXPECT_EQ(t.call("ui.inspect")["ribbon"]["groups"].size(), 1);
}

TEST_F(ExtensionWindows, OnTheQuickAccessBarTheirLabelsLoseTheEllipsisAsAllButtonLabelsDo) {
  attach();
  // The label ends in an ellipsis, which the button must drop.
  install_extension_from_ui(t.app, source("1.0.0", R"(command(#{id: "tidy", label: "Tidy Beds…", run: |p| 1});)"));
  t.run("ribbon_quick_access", {{"add", "ext.borders.tidy"}});
  t.settle();
  EXPECT_TRUE(t.has({WidgetKind::Button, "Tidy Beds"}));
  EXPECT_FALSE(t.has({WidgetKind::Button, "Tidy Beds…"}));
}

TEST_F(ExtensionWindows, ToolbarCommandsGetAStripAndMenuCommandsAnEntry) {
  attach();
  // Nothing is installed yet, so the strip has no such button.
  EXPECT_FALSE(t.has({WidgetKind::Button, "Draw Edge"}));
  install_extension_from_ui(t.app, source());
  t.settle();
  t.hover({WidgetKind::Button, "Draw Edge"});
  t.wait(1);
  // The tooltip joins the command's label and its own tooltip text with a line break.
  EXPECT_TRUE(t.has("Draw Edge\nOne edge along red"));
  // "Quiet" did not ask for the toolbar; it is reached through the menu below.
  EXPECT_FALSE(t.has({WidgetKind::Button, "Quiet"}));
  t.click({WidgetKind::Button, "Draw Edge"});
  EXPECT_EQ(t.app.session.model.root.edges.size(), 1);

  EXPECT_EQ(t.call("menu.invoke", {{"path", "Extensions > Borders > Quiet"}})["error"], nullptr);
  EXPECT_TRUE(command_known(t.app, "ext.borders.quiet"));

  t.run("toggle_toolbar", {{"on", false}});
  EXPECT_FALSE(t.has({WidgetKind::Button, "Draw Edge"}));
  // The strip is turned on again first, so that the missing button afterwards is due to disabling
  // the extension.
  t.run("toggle_toolbar", {{"on", true}});
  t.run("extensions.disable", {{"id", "borders"}});
  EXPECT_FALSE(t.has({WidgetKind::Button, "Draw Edge"}));
  // Disabling takes the menu entry away too, so its path no longer leads anywhere.
  EXPECT_THAT(t.call_error("menu.invoke", {{"path", "Extensions > Borders > Quiet"}}), testing::HasSubstr("no menu"));
}

}  // namespace
}  // namespace qm::ui
