/*
 * Takes extension packages through their whole life in a running window, and runs scripts in its
 * console that would never end or would grow without bound. Packages are built on the spot in the
 * desktop's home folder: ordinary ones with the zip program, odd ones with the project's own
 * writer. Effects are checked from outside, by files on disk, counts in the model, pixels of a
 * screenshot and the state of the undo button. The steps of the first test build on each other, so
 * their order matters.
 */
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "archive/zip_writer.h"
#include "base/file.h"
#include "fixtures/running_window.h"

namespace qm {
namespace {

using testing::HasSubstr;

// A format string whose `{0}` becomes the extension's id. Any other brace added here would have to
// be doubled. The script below is full of braces and is therefore written out as it stands,
// without formatting.
constexpr std::string_view kManifest = R"(id = "{0}"
name = "Beds"
version = "1.0.0"
author = "Ann"
license = "MIT"
min_app_version = "0.1.0"
entry = "main.rhai"
permissions = ["modify_model"]
)";

// A pond outline drawn over the model in magenta, a command that draws an edge and an observer that logs.
constexpr std::string_view kScript = R"(
command(#{id: "outline", label: "Pond Outline", toolbar: true, run: |p| {
  overlay_polygon([[0, 0, 0], [400, 0, 0], [400, 400, 0], [0, 400, 0]], [255, 0, 255]);
  "drawn"
}});
command(#{id: "edge", label: "Draw Edge", run: |p| { run("line", #{points: [[0, 0, 0], [10, 0, 0]]}); 1 }});
on("selection_changed", |e| print(`selected ${selection().len()}`));
)";

std::string extensions_folder(const VirtualDesktop& desktop) {
  return desktop.home / ".local/share/quillmere/extensions";
}

/// A package built by Debian's zip from a folder, links kept as links.
std::string zipped(const VirtualDesktop& desktop, std::string_view id, std::string_view options = "") {
  // Adds to the folder `src/<id>`, so whatever a test has put there beforehand is packed as well.
  desktop.home.write(fmt::format("src/{}/extension.toml", id), fmt::format(fmt::runtime(kManifest), id));
  desktop.home.write(fmt::format("src/{}/main.rhai", id), kScript);
  const std::string zip = desktop.home / fmt::format("{}.zip", id);
  // Zipping from `src` gives entries such as `beds/main.rhai`, with the id as their top folder.
  // Without `--symlinks`, zip would store the file behind a link and not the link.
  const std::string line = fmt::format("cd '{}' && zip -q -r {} '{}' {}", desktop.home / "src", options, zip, id);
  EXPECT_EQ(std::system(line.c_str()), 0);
  return zip;
}

/// A package with one entry whose name our zip tool would never write.
std::string hand_made(const VirtualDesktop& desktop, std::string_view file, std::string_view entry) {
  const std::string manifest = fmt::format(fmt::runtime(kManifest), "odd");
  // The manifest lies at the top of this archive and is in order, which leaves the second entry's
  // name as the reason for a refusal.
  const std::vector<NewZipEntry> entries{{"extension.toml", bytes_of(manifest)}, {std::string(entry), bytes_of("1")}};
  const Bytes bytes = write_zip(entries).value();
  const std::string path = desktop.home / file;
  EXPECT_TRUE(write_file_atomic(path, bytes));
  return path;
}

// Returns the text of the error; the install is expected to fail.
std::string install_error(RunningWindow& window, const std::string& path) {
  return window.client.call_error("engine.execute", {{"command", "extensions.install"}, {"params", {{"path", path}}}});
}

// Reads the undo button as the ribbon shows it. The answer is also false if no group on show has
// such a button.
bool can_undo(RunningWindow& window) {
  for (const Json& group : window.inspect("/ribbon/groups")) {
    for (const Json& item : group["items"]) {
      if (item["id"] == "undo") return item["enabled"].get<bool>();
    }
  }
  return false;
}

std::size_t magenta_pixels(const RgbaImage& image) {
  std::size_t count = 0;
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      // The limits leave room for blended edges: magenta mixed with 40% white has a green of 102
      // and still counts, while white itself fails on green.
      count += p[0] > 180 && p[1] < 110 && p[2] > 180;
    }
  }
  return count;
}

TEST(Extensions, LiveInTheWindowFromInstallToUninstall) {
  VirtualDesktop desktop;
  RunningWindow window(desktop, {});

  // Packages that would reach out of their folder are refused, and nothing is installed.
  std::filesystem::create_directories(desktop.home / "src/linked");
  // The link must exist before `zipped` runs for `linked` in the list below, or the package would
  // hold nothing to refuse.
  std::filesystem::create_symlink("/etc/passwd", desktop.home / "src/linked/passwd");
  const std::pair<std::string, std::string> refused[] = {
      {zipped(desktop, "linked", "--symlinks"), "refused archive entry `linked/passwd` (symbolic link)"},
      {hand_made(desktop, "up.zip", "../escape.rhai"),
       "refused archive entry `../escape.rhai` (it points outside the extension folder)"},
      {hand_made(desktop, "absolute.zip", "/tmp/escape.rhai"),
       "refused archive entry `/tmp/escape.rhai` (it points outside the extension folder)"},
  };
  for (const auto& [bad, message] : refused) EXPECT_THAT(install_error(window, bad), HasSubstr(message)) << bad;
  // Checked before the good package goes in, so a partly installed bad one would show up here.
  EXPECT_EQ(window.run("extensions.list")["extensions"].size(), 0);

  // Same manifest and script as the refused `linked` package, but without the link, so it was the
  // link that made the difference.
  const Json installed = window.run("extensions.install", {{"path", zipped(desktop, "beds")}});
  EXPECT_EQ(installed["id"], "beds");
  EXPECT_TRUE(std::filesystem::exists(extensions_folder(desktop) + "/beds/main.rhai"));

  // The command runs from the Extensions menu as one undo step; the observer logs the selection.
  EXPECT_EQ(window.call("menu.invoke", {{"path", "Extensions > Beds > Draw Edge"}})["error"], nullptr);
  // The model was empty, so the one edge comes from the script, and selecting everything then logs
  // `selected 1`.
  EXPECT_EQ(window.run("model_info")["counts"]["edges"], 1);
  window.run("select_all");
  const Json log = window.run("extensions.log");
  EXPECT_THAT(log.dump(), HasSubstr("selected 1"));

  // The toolbar strip's command draws the overlay, which the screenshot shows.
  window.run("view_top");
  window.run("zoom_extents");
  // The command's name is put together from `ext`, the extension's id and the id in the script;
  // the script's last value comes back as the result.
  EXPECT_EQ(window.run("ext.beds.outline"), "drawn");
  EXPECT_GT(magenta_pixels(window.screenshot("extension-overlay")), 1000u);

  window.run("extensions.disable", {{"id", "beds"}});
  // Disabling takes the extension's menu away, so the same path that worked above is no longer
  // found.
  EXPECT_THAT(window.client.call_error("menu.invoke", {{"path", "Extensions > Beds > Draw Edge"}}),
              HasSubstr("no menu"));
  window.run("extensions.enable", {{"id", "beds"}});
  window.run("extensions.reload", {{"id", "beds"}});
  window.run("extension_manager", {{"on", true}});
  window.screenshot("extension-manager");
  window.run("extensions.uninstall", {{"id", "beds"}});
  // Uninstalling must remove the files as well as the entry in the list.
  EXPECT_FALSE(std::filesystem::exists(extensions_folder(desktop) + "/beds"));
  EXPECT_EQ(window.quit(), 0);
}

TEST(Extensions, TheScriptConsoleTakesTypedInputAndSurvivesHostileScripts) {
  VirtualDesktop desktop;
  RunningWindow window(desktop, {"--sample"});
  // The state to compare with after the scripts: none of them may change the model's counts or
  // leave something to undo.
  const Json before = window.run("model_info");
  const bool could_undo = can_undo(window);
  window.run("script_console", {{"on", true}});
  const Json rect = window.inspect("/scriptConsole/inputRect");
  ASSERT_TRUE(rect.is_array());
  // A click inside the input field gives it the keyboard; the text that follows goes in as real
  // key presses, 20 ms apart.
  window.click({rect[0].get<double>() + 20, rect[1].get<double>() + 10});
  desktop.input({"type", "--delay", "20", "6 * 7"});
  window.press_keys({"Return"});
  window.await("/scriptConsole/lines/1/text", "= 42");

  // Each script strains something else: time, call depth, the size of a string, array or map, the
  // log, sleeping, commands, nested closures or overlay marks. The string doubles each round, so
  // 30 rounds would make it 1,073,741,824 characters long. Every one must come back with an error,
  // and the same window has to take the next.
  for (const char* hostile :
       {"loop {}", "fn f(x) { f(x + 1) } f(0)", "let s = \"x\"; loop { s += s; }", "let a = []; loop { a.push(a); }",
        "loop { print(\"x\"); }", "sleep(1e9)", "loop { run(\"select_all\"); }",
        "let m = #{}; let i = 0; loop { m[`${i}`] = i; i += 1; }", "let c = || 1; loop { let d = c; c = || d; }",
        "loop { overlay_line([0, 0, 0], [1, 1, 1]); overlay_point([0, 0, 0]); }"}) {
    const std::string error = window.client.call_error(
        "engine.execute", {{"command", "script_console.eval"}, {"params", {{"code", hostile}}}});
    EXPECT_THAT(error, testing::Not(testing::IsEmpty())) << hostile;
  }
  EXPECT_EQ(window.run("model_info")["counts"], before["counts"]);
  EXPECT_EQ(can_undo(window), could_undo);
  // Read before the view changes, so a higher count means that at least one frame was drawn while
  // the marks were still there.
  const auto frames = window.inspect("/perf/frames").get<int>();
  window.run("view_top");
  wait_until("a frame with the last script's marks", [&] { return window.inspect("/perf/frames") > frames; });
  // The picture goes without the ten thousand marks, which take seconds a frame to draw under a sanitizer.
  window.run("script_console.eval", {{"code", "overlay_clear()"}});
  window.screenshot("script-console");
  // A normal exit shows that the program outlived all the scripts.
  EXPECT_EQ(window.quit(), 0);
}

}  // namespace
}  // namespace qm
