// The window's update checker against an update server on this machine, in the build that takes the server and its
// key from the environment.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixtures/running_window.h"
#include "ui/tests/fixtures/release_server.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using ui::ReleaseServer;
using ui::update::Download;

constexpr std::string_view kProgram = "quillmere-update-test";

struct Updates : ::testing::Test {
  VirtualDesktop desktop;
  ReleaseServer server;
  std::string apps = desktop.home / "apps";
  std::string image = apps + "/Quillmere.AppImage";

  void SetUp() override {
    fs::create_directories(apps);
    write_program(image, "old");
  }

  /// A program that only says which it is, in "started" beside it. It writes the file whole and then gives it its
  /// name, so that the file is never seen before it says so.
  static std::string program(std::string_view name) {
    return fmt::format(
        "#!/bin/sh\nd=$(dirname \"$0\")\necho {} > \"$d/started.part\" && mv \"$d/started.part\" \"$d/started\"\n",
        name);
  }
  static void write_program(const std::string& path, std::string_view name) {
    std::ofstream(path) << program(name);
    fs::permissions(path, fs::perms::owner_all);
  }
  std::vector<std::string> environment(std::string key, std::string no_updates = "") const {
    return {"QUILLMERE_TEST_UPDATE_SERVER=" + server.base(), "QUILLMERE_TEST_UPDATE_KEY=" + key,
            "QUILLMERE_NO_UPDATES=" + no_updates, "APPIMAGE=" + image, "SSL_CERT_FILE=" + server.https.ca_file()};
  }
  std::vector<std::string> environment() const { return environment(server.key_text()); }

  static Json status(RunningWindow& window) { return window.run("check_for_update", {{"status", true}}); }
  static Json await_phase(RunningWindow& window, std::string_view phase) {
    Json now;
    wait_until(phase, [&] { return (now = status(window))["phase"] == phase; });
    return now;
  }
  /// Clicks the button of "Software Update" that asks for `action`, once the window shows it, and keeps a picture.
  static void click_button(RunningWindow& window, const std::string& action, std::string_view shot) {
    const std::string pointer = "/softwareUpdate/buttons/" + action;
    Json rect;
    wait_until(action, [&] {
      const Json shown = window.inspect();
      rect = shown.contains(Json::json_pointer(pointer)) ? shown.at(Json::json_pointer(pointer)) : Json();
      return rect.is_array();
    });
    window.screenshot(shot);
    window.click(
        {rect[0].get<double>() + rect[2].get<double>() / 2, rect[1].get<double>() + rect[3].get<double>() / 2});
  }

  void publish(std::string_view version, const std::string& file = "Quillmere-0.2.0-x86_64.AppImage",
               const std::string& body = "new") {
    server.publish(ReleaseServer::feed(version, {server.package(file, body, "appimage")}));
  }
};

TEST_F(Updates, AskedForTheWindowShowsANewVersion) {
  publish("0.2.0");
  const auto started = std::chrono::steady_clock::now();
  RunningWindow window(desktop, {}, environment(), kProgram);
  const Json first = status(window);
  // Eight seconds after it opens, the window checks by itself; a window slow to open on a busy machine may get there
  // before it is asked.
  const bool before_its_own_check = std::chrono::steady_clock::now() - started < std::chrono::seconds(7);
  if (before_its_own_check) {
    EXPECT_EQ(first["phase"], "idle");
  }
  EXPECT_EQ(first["package"], (Json{{"kind", "app_image"}, {"path", image}}));
  const Json asked = window.run("check_for_update");
  if (before_its_own_check) {
    EXPECT_EQ(asked["phase"], "checking");
  }
  EXPECT_EQ(asked["open"], true);
  const Json checked = await_phase(window, "checked");
  EXPECT_EQ(checked["assessment"]["state"], "available");
  EXPECT_EQ(checked["download"]["file"], "Quillmere-0.2.0-x86_64.AppImage");
  window.screenshot("update-available");
  EXPECT_EQ(window.quit(), 0);
}

TEST_F(Updates, TheEnvironmentAndTheBuildDecideWhetherThereAreUpdates) {
  publish("0.2.0");
  for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{{"0", true}, {"", true}, {"1", false}}) {
    RunningWindow window(desktop, {}, environment(server.key_text(), value), kProgram);
    const Json answer = window.run("check_for_update", {{"status", true}});
    EXPECT_EQ(answer.contains("phase"), on) << value;
    if (!on) {
      EXPECT_EQ(answer["url"], nullptr) << value;
    }
    window.quit();
  }
  {
    std::vector<std::string> no_server = environment();
    no_server[0] = "QUILLMERE_TEST_UPDATE_SERVER=";
    RunningWindow window(desktop, {}, no_server, kProgram);
    EXPECT_FALSE(window.run("check_for_update").contains("phase"));
    window.quit();
  }
  RunningWindow window(desktop, {}, environment("# this build has none\n"), kProgram);
  window.run("check_for_update");
  EXPECT_EQ(await_phase(window, "failed")["error"], "this build has no update key");
  window.screenshot("update-failed");
  window.quit();
}

TEST_F(Updates, TheAutomaticCheckComesAfterEightSecondsWithNoInput) {
  publish("0.2.0");
  RunningWindow window(desktop, {}, environment(), kProgram);
  // Nothing reaches the window until the feed is fetched: it must wake by itself to decide on the check.
  wait_until("the automatic check",
             [&] { return std::ranges::count(server.https.requests(), "https /releases/latest.json") > 0; });
  const Json checked = await_phase(window, "checked");
  EXPECT_EQ(checked["open"], true);
  EXPECT_GT(window.inspect("/ui/prefs/lastUpdateCheck"), 0);
  window.quit();
}

TEST_F(Updates, AnAppImageUpdatesItselfAtExit) {
  // A package of the release's own name, and one that bears the running program's file name.
  for (const std::string file : {"Quillmere-0.2.0-x86_64.AppImage", "Quillmere.AppImage"}) {
    write_program(image, "old");
    server.publish(ReleaseServer::feed("0.2.0", {server.package(file, program("new"))}));
    RunningWindow window(desktop, {}, environment(), kProgram);
    window.run("check_for_update");
    await_phase(window, "checked");
    click_button(window, "download", "update-checked");
    const std::string package = apps + "/" + file + (file == "Quillmere.AppImage" ? ".new" : "");
    EXPECT_EQ(await_phase(window, "ready")["file"], package) << file;
    click_button(window, "install", "update-ready");
    EXPECT_EQ(window.process.wait(), 0) << file;

    // The installer waited for the program's end, moved the new one in place, started it and cleaned up.
    wait_until("the new program", [&] { return fs::exists(apps + "/started"); });
    EXPECT_EQ(desktop.home.read("apps/started"), "new\n") << file;
    wait_until("the installer's end", [&] { return !fs::exists(apps + "/quillmere-update.sh"); });
    EXPECT_FALSE(fs::exists(package)) << file;
    EXPECT_TRUE(desktop.home.read("apps/Quillmere.AppImage").find("echo new") != std::string::npos) << file;
    fs::remove(apps + "/started");
  }
}

TEST_F(Updates, SkipAndCancelFromTheWindow) {
  const Download package = server.package("Quillmere-0.2.0-x86_64.AppImage", std::string(2'000'000, 'n'), "appimage");
  server.publish(ReleaseServer::feed("0.2.0", {package}));
  RunningWindow window(desktop, {}, environment(), kProgram);
  window.run("check_for_update");
  await_phase(window, "checked");
  click_button(window, "skip", "update-skip");
  wait_until("the skipped version", [&] { return status(window)["skipped"] == "0.2.0"; });
  EXPECT_EQ(status(window)["open"], false);

  server.https.route("/packages/" + package.file, {{"file", package.file}, {"do", "stall"}});
  window.run("check_for_update");
  await_phase(window, "checked");
  click_button(window, "download", "update-checked-again");
  await_phase(window, "downloading");
  click_button(window, "cancel", "update-downloading");
  EXPECT_EQ(await_phase(window, "failed")["error"], "cancelled");
  window.screenshot("update-cancelled");
  window.quit();
}

}  // namespace
}  // namespace qm
