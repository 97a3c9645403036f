/*
 * Drives the update checker through the whole application, with a local release server giving
 * good, stalled and broken answers. A test publishes a feed, starts a check with the
 * check_for_update command or by letting time pass, and runs frames until the wanted phase is
 * reached. From there it clicks the window's buttons and compares the reported status, the visible
 * text, the preferences and the files on disk. The update source must be set before start_updates,
 * which decides whether updates are on. The last tests do without the fixture: they cover the
 * switch that turns updates off, a worker that vanishes, and the window body alone.
 */
#include "ui/update/update_window.h"

#include <thread>

#include <gmock/gmock.h>

#include "base/version.h"
#include "json/json.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/release_server.h"
#include "ui/tests/fixtures/test_app.h"
#include "ui/update/feed_fetch.h"

namespace qm::ui::update {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::AnyOf;
using testing::Eq;
using testing::HasSubstr;
using testing::Matcher;
using testing::StartsWith;

/// The whole window, its update checker on against the local server, as an AppImage in a folder of the test's.
struct UpdateWindow : ::testing::Test {
  // The order of the members matters: `image` needs the folder of `t`, and `appimage` needs
  // `image`. Destruction runs backwards, so the application goes before the server it talks to.
  ReleaseServer server;
  TestApp t;
  std::string image = t.folder.write("Quillmere.AppImage", "the running program");
  ScopedVariable appimage{"APPIMAGE", image};
  // An empty value leaves updates on, so a setting in the environment of whoever runs the tests
  // cannot turn them off here.
  ScopedVariable no_updates{"QUILLMERE_NO_UPDATES", ""};

  void SetUp() override {
    set_update_source({.server = server.base(), .key_text = server.key_text()});
    start_updates(t.app);
  }
  // The source is set through a free function and would outlast the fixture, so it is cleared for
  // the tests that follow.
  void TearDown() override { set_update_source({}); }

  UpdateUi& ui() { return t.app.state<UpdateUi>(); }
  // With `status` true the command just reports; without it, it starts a check or, during a
  // download, shows the window again.
  Json status() { return t.run("check_for_update", {{"status", true}}); }
  /// Runs frames until the checker reaches `phase`, for at most 20 seconds.
  Json until(std::string_view phase) {
    for (int i = 0; i < 2000; ++i) {
      // The worker's answers are picked up while frames run, so sleeping alone would not change
      // the phase.
      t.frame();
      if (const Json now = status(); now["phase"] == phase) return now;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Throwing ends the test here, with the last status in the message, instead of letting later
    // steps run in the wrong phase.
    throw std::runtime_error(fmt::format("no phase {}: {}", phase, status().dump()));
  }
  // Without `file`, version 0.2.0 gives quillmere-0.2.0-x86_64.AppImage. Publishing again puts a
  // good feed and package back over routes that a test has replaced.
  Download publish(std::string_view version, const std::string& body = "new program",
                   std::optional<std::string> file = std::nullopt) {
    const std::string name = file.value_or(fmt::format("quillmere-{}-x86_64.AppImage", version));
    const Download package = server.package(name, body, "appimage");
    server.publish(ReleaseServer::feed(version, {package}));
    return package;
  }
};

TEST_F(UpdateWindow, ACheckOfTheUserShowsANewVersionAndItsPackage) {
  const Download package = publish("0.2.0");
  // Before the first check the status has no assessment or download. The package kind and path
  // come from the APPIMAGE variable set by the fixture.
  EXPECT_EQ(status(), (Json{{"enabled", true},
                            {"phase", "idle"},
                            {"open", false},
                            {"version", "0.1.2"},
                            {"automatic", true},
                            {"skipped", ""},
                            {"package", {{"kind", "app_image"}, {"path", image}}}}));
  const Json checking = t.run("check_for_update");
  EXPECT_EQ(checking["phase"], "checking");
  EXPECT_EQ(checking["open"], true);
  // The time is noted when the check begins, not when the answer arrives.
  EXPECT_GT(t.app.ui_state.prefs.last_update_check, 0u);

  const Json checked = until("checked");
  EXPECT_EQ(checked["assessment"], (Json{{"state", "available"}, {"current", "0.1.2"}, {"latest", "0.2.0"}}));
  EXPECT_EQ(checked["download"], download_to_json(package));
  t.settle();
  EXPECT_TRUE(t.has("Quillmere 0.2.0 is available."));
  // The body is the 11 bytes of "new program", which round to 0.0 MB.
  EXPECT_TRUE(t.has("quillmere-0.2.0-x86_64.AppImage (0.0 MB)"));
  t.click("Later");
  // Later closes the window but keeps the result, so the phase stays at checked.
  EXPECT_FALSE(ui().window_open);
  EXPECT_EQ(status()["phase"], "checked");
}

TEST_F(UpdateWindow, UpdateNowDownloadsAndRestartHandsThePackageToTheInstaller) {
  // Under the running program's own name, which it keeps until the installer runs.
  publish("0.2.0", std::string(100'000, 'n'), "Quillmere.AppImage");
  t.run("check_for_update");
  until("checked");
  t.settle();
  t.click("Update Now");
  const Json ready = until("ready");
  // The package has the name of the running image, so it is stored beside it with ".new" added,
  // and the running file is not overwritten.
  EXPECT_EQ(ready["file"], image + ".new");
  EXPECT_TRUE(ready["open"].get<bool>());
  t.settle();
  EXPECT_TRUE(t.has("Quillmere 0.2.0 is downloaded and verified."));
  t.click("Restart and Update");
  // Nothing is unsaved in this test, so the quit is requested at once, with the installer's
  // package already noted.
  EXPECT_TRUE(t.app.quit_requested);
  EXPECT_EQ(ui().pending_installer, fs::path(image + ".new"));
}

TEST_F(UpdateWindow, RestartWithUnsavedChangesAsksFirst) {
  publish("0.2.0");
  t.run("check_for_update");
  until("checked");
  t.settle();
  t.click("Update Now");
  until("ready");
  // Drawing a line gives the document an unsaved change.
  t.run("line", {{"points", {{0, 0, 0}, {10, 0, 0}}}});
  t.settle();
  t.click("Restart and Update");
  EXPECT_FALSE(t.app.quit_requested);
  EXPECT_TRUE(t.app.modal && std::holds_alternative<SaveChangesDialog>(*t.app.modal));
  // The package is noted before the question is answered, so it is waiting while the dialog is
  // open and no quit has been requested yet.
  EXPECT_TRUE(ui().pending_installer);
}

TEST_F(UpdateWindow, CancelEndsAStalledDownloadAndTryAgainChecksAnew) {
  const Download package = publish("0.2.0", std::string(400'000, 'n'));
  // Set after publish, so that it replaces the good answer for the package while the feed stays
  // good.
  server.https.route("/packages/" + package.file, {{"file", package.file}, {"do", "stall"}});
  t.run("check_for_update");
  until("checked");
  t.settle();
  t.click("Update Now");
  const Json downloading = until("downloading");
  EXPECT_EQ(downloading["download"]["file"], package.file);
  // Asking again while it runs starts no check, but shows the window.
  ui().window_open = false;
  const Json again = t.run("check_for_update");
  EXPECT_EQ(again["phase"], "downloading");
  EXPECT_EQ(again["open"], true);
  while (ui().progress->received == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  t.settle();
  t.click("Cancel");
  // A cancel ends in the failed phase with its own error text, and that is the state in which the
  // window offers Try Again.
  const Json failed = until("failed");
  EXPECT_EQ(failed["error"], "cancelled");
  t.settle();
  EXPECT_TRUE(t.has("Couldn't check for updates: cancelled"));
  t.click("Try Again");
  // A new check has begun; on a slow machine the feed may already have answered it.
  const Json retried = status();
  EXPECT_TRUE(retried["phase"] == "checking" || retried["phase"] == "checked") << retried.dump();
  // The test ends with no worker in a transfer, as the program's close makes sure of.
  until("checked");
}

TEST_F(UpdateWindow, TheAutomaticCheckComesOnceAfterEightSecondsAndKeepsQuiet) {
  publish("0.2.0");
  // 7.5 seconds is short of the eight-second delay; one more second makes 8.5 and passes it.
  t.wait(7.5);
  EXPECT_EQ(status()["phase"], "idle");
  t.wait(1);
  EXPECT_EQ(status()["phase"], "checking");
  // An automatic check runs with the window closed, unlike one that the user asks for, which opens
  // it at once.
  EXPECT_FALSE(ui().window_open);
  until("checked");
  // A new version opens the window even so.
  EXPECT_TRUE(ui().window_open);
  t.settle();
  t.click("Skip This Version");
  EXPECT_EQ(t.app.ui_state.prefs.skipped_update, "0.2.0");
  EXPECT_EQ(t.status(), "Quillmere 0.2.0 skipped. Help ▸ Check for Update still shows it.");

  // Only once a run, and a skipped version keeps the window closed.
  t.wait(60);
  EXPECT_EQ(status()["phase"], "checked");
  // Clearing the flag and the time of the last check makes a new automatic check due within the
  // same run. The eight seconds have long passed, so one more second is enough.
  ui().auto_check_decided = false;
  t.app.ui_state.prefs.last_update_check = 0;
  t.wait(1);
  until("checked");
  // The answer is again 0.2.0, the version noted as skipped, so the window stays closed this time.
  EXPECT_FALSE(ui().window_open);
}

TEST_F(UpdateWindow, FailuresAndUpToDateShowInTheWindowOnlyWhenAskedFor) {
  // The feed names the running version, 0.1.2, and has no packages, so the check ends in "latest
  // version" and not in a failure.
  server.publish(ReleaseServer::feed("0.1.2", {}));
  t.run("check_for_update");
  until("checked");
  t.settle();
  EXPECT_TRUE(t.has("Quillmere 0.1.2 is the latest version."));
  t.click("Close");

  // The feed's text is well formed; what is wrong is the signature published with it.
  server.publish(ReleaseServer::feed("0.2.0", {}).dump(), "# not a signature\n");
  t.run("check_for_update");
  EXPECT_EQ(until("failed")["error"], "the release feed's signature does not verify");
  t.settle();
  EXPECT_TRUE(t.has("Couldn't check for updates: the release feed's signature does not verify"));
}

TEST_F(UpdateWindow, HostileAnswersToTheFeedOrThePackageSayWhyAndKeepWhatWasThere) {
  const Download package = publish("0.2.0", std::string(100'000, 'n'));
  const std::string feed_failed = "network: " + server.feed_address() + ": ";
  const std::string package_failed = "network: " + package.url + ": ";
  const std::string mismatch = package.file + " does not match the release feed (size or SHA-256)";
  // Either of two time limits may end a hang first, so both wordings are accepted.
  const Matcher<std::string> hung = AnyOf(HasSubstr("timed out"), HasSubstr("no answer within"));
  // Each case gives the feed and then the package the same kind of bad answer, with the error
  // expected for each. The last case differs between the two: 300,000 bytes exceed the limit for a
  // feed, while for the package they fail against the published 100,000 bytes.
  const struct {
    Json answer;
    Matcher<std::string> feed_error;
    Json package_answer;
    Matcher<std::string> package_error;
  } kinds[]{
      {{{"do", "hang"}},
       AllOf(StartsWith(feed_failed), hung),
       {{"do", "hang"}},
       AllOf(StartsWith(package_failed), hung)},
      {{{"do", "garbage"}},
       AllOf(StartsWith(feed_failed), HasSubstr("HTTP/0.9")),
       {{"do", "garbage"}},
       AllOf(StartsWith(package_failed), HasSubstr("HTTP/0.9"))},
      {{{"do", "half"}, {"size", 4000}},
       AllOf(StartsWith(feed_failed), HasSubstr("transfer closed with ")),
       {{"file", package.file}, {"do", "half"}},
       AllOf(StartsWith(package_failed), HasSubstr("transfer closed with "))},
      {{{"do", "redirect"}, {"location", "{http}/releases/latest.json"}},
       AllOf(StartsWith(feed_failed), HasSubstr("http")),
       {{"do", "redirect"}, {"location", "{http}/packages/" + package.file}},
       AllOf(StartsWith(package_failed), HasSubstr("http"))},
      {{{"size", 300'000}, {"do", "chunked"}},
       AllOf(StartsWith(feed_failed), HasSubstr("the answer is longer than ")),
       {{"size", 300'000}, {"do", "chunked"}},
       Eq(mismatch)},
  };
  // What the user has: their settings, the running program and a download of an earlier run.
  t.run("preferences_set", {{"updateUrl", "https://example.org/get"}, {"checkUpdates", false}});
  t.app.ui_state.prefs.skipped_update = "0.1.9";
  // Each check notes when it began; nothing else changes.
  const auto settings = [&] {
    // The time of the last check is left out, because each check changes it and the comparison
    // below would fail.
    Json prefs = t.run("preferences");
    prefs.erase("lastUpdateCheck");
    return prefs;
  };
  const Json prefs = settings();
  t.folder.write("Quillmere.AppImage.new", "an earlier download");
  const auto shown = [&](const std::string& error) {
    t.settle();
    return t.has("Couldn't check for updates: " + error);
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.answer.dump());
    // A hang is told by its time-out; the others must not meet one, however slow the machine.
    std::optional<ScopedVariable> quick;
    // The shorter limit lasts for one turn of the loop, as `quick` is destroyed at its end.
    if (kind.answer.value("do", "") == "hang") quick.emplace("QUILLMERE_HTTP_TIMEOUT", "2");
    // Publishing comes before the route: the other way round, it would put the good feed back over
    // the bad answer.
    publish("0.2.0", std::string(100'000, 'n'));
    server.https.route("/releases/latest.json", kind.answer);
    t.run("check_for_update");
    const std::string feed_error = until("failed")["error"].get<std::string>();
    EXPECT_THAT(feed_error, kind.feed_error);
    EXPECT_TRUE(shown(feed_error)) << feed_error;

    // The feed is good again here, so the check succeeds and the failure comes from the download.
    publish("0.2.0", std::string(100'000, 'n'));
    server.https.route("/packages/" + package.file, kind.package_answer);
    t.run("check_for_update");
    until("checked");
    t.settle();
    t.click("Update Now");
    const Json failed = until("failed");
    const std::string package_error = failed["error"].get<std::string>();
    EXPECT_THAT(package_error, kind.package_error);
    EXPECT_TRUE(failed["open"].get<bool>());
    EXPECT_TRUE(shown(package_error)) << package_error;

    // After both failures the settings, the running program and the earlier download must be as
    // they were, with no installer waiting.
    EXPECT_EQ(settings(), prefs);
    EXPECT_EQ(t.folder.read("Quillmere.AppImage"), "the running program");
    EXPECT_EQ(t.folder.read("Quillmere.AppImage.new"), "an earlier download");
    EXPECT_FALSE(ui().pending_installer);
  }
  // The redirects point to plain http, and no such request may show up in the server's record:
  // they are refused before they are followed.
  for (const std::string& line : server.https.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
}

TEST_F(UpdateWindow, ACopyThatCannotUpdateItselfPointsToTheDownloadPage) {
  publish("0.2.0");
  // The kind is set after start_updates, replacing the AppImage found through APPIMAGE. The check
  // itself still works, but there is no package to offer.
  ui().install_kind = install::Unknown{};
  t.run("check_for_update");
  const Json checked = until("checked");
  EXPECT_EQ(checked["download"], nullptr);
  EXPECT_EQ(checked["package"], Json({{"kind", "unknown"}}));
  t.settle();
  EXPECT_TRUE(t.has(std::string(tr("update.no_package"))));
  // The spaces around the address are trimmed before it is opened.
  t.run("preferences_set", {{"updateUrl", " https://example.org/get "}});
  t.click("Open Download Page");
  EXPECT_EQ(t.status(), "Opening https://example.org/get");
  EXPECT_FALSE(ui().window_open);
}

TEST_F(UpdateWindow, OpenDownloadPageTakesTheUsablePageOrSaysWhereToSetOne) {
  publish("0.2.0");
  ui().install_kind = install::Unknown{};
  struct Case {
    std::string update_url;
    std::string download_page;
    std::string opened;  ///< Empty when the notice of no releases page shows instead.
  };
  // The user's address wins if it is usable once trimmed. One with ftp or an inner space gives way
  // to the source's download page, as an empty one does. With neither set, a notice shows instead.
  for (const Case& c : std::vector<Case>{
           {" https://example.org/get ", "https://maker.example/dl", "https://example.org/get"},
           {"ftp://example.org/get", "https://maker.example/dl", "https://maker.example/dl"},
           {"https://example.org/a b", "https://maker.example/dl", "https://maker.example/dl"},
           {"", "https://maker.example/dl", "https://maker.example/dl"},
           {"", "", ""},
       }) {
    set_update_source({.server = server.base(), .key_text = server.key_text(), .download_page = c.download_page});
    t.run("preferences_set", {{"updateUrl", c.update_url}});
    t.app.modal.reset();
    t.run("check_for_update");
    until("checked");
    t.settle();
    t.click("Open Download Page");
    EXPECT_FALSE(ui().window_open) << c.update_url;
    if (c.opened.empty()) {
      EXPECT_EQ(t.call("ui.inspect")["modal"]["text"], tr_args("help.no_releases", {{"version", app_version()}}))
          << c.update_url;
    } else {
      EXPECT_EQ(t.status(), "Opening " + c.opened) << c.update_url;
    }
  }
}

TEST_F(UpdateWindow, TheStatusSaysWhereAPathIsNotUtf8) {
  // The byte 0xff cannot occur in UTF-8, and JSON text must be UTF-8. The status therefore puts a
  // message in place of such a path, and the rest of the answer still arrives.
  ui().install_kind = install::AppImage{"/apps/q\xff.AppImage"};
  ui().state = Ready{"/apps/q\xff.AppImage.new", {}};
  const Json answer = status();
  EXPECT_EQ(answer["package"], "path contains invalid UTF-8 characters");
  EXPECT_EQ(answer["file"], "path contains invalid UTF-8 characters");
  EXPECT_EQ(answer["phase"], "ready");
}

TEST(UpdateSwitch, TheEnvironmentOrABuildWithoutServerTurnsUpdatesOff) {
  ReleaseServer server;
  for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{
           {"0", true}, {"", true}, {"1", false}, {"00", false}, {"false", false}}) {
    // The variable is set before start_updates in each turn. Empty and exactly "0" leave updates
    // on; other values turn them off, even "00" and "false".
    ScopedVariable no_updates("QUILLMERE_NO_UPDATES", value);
    set_update_source({.server = server.base(), .key_text = server.key_text()});
    TestApp t;
    start_updates(t.app);
    EXPECT_EQ(t.app.state<UpdateUi>().enabled, on) << value;
    const Json answer = t.run("check_for_update");
    // An answer without a phase shows that the command did not reach the checker.
    EXPECT_EQ(answer.contains("phase"), on) << value;
  }
  // With no server in the source, updates are off whatever the environment says.
  set_update_source({});
  TestApp t;
  start_updates(t.app);
  EXPECT_FALSE(t.app.state<UpdateUi>().enabled);
  // The help's answer: no releases page is set.
  EXPECT_EQ(t.run("check_for_update")["url"], nullptr);
}

TEST(UpdatePoll, AWorkerThatEndsWithoutAnAnswerIsAFailure) {
  TestApp t;
  UpdateUi& ui = t.app.state<UpdateUi>();
  ui.enabled = true;
  // Marked as decided, so that no automatic check starts and replaces the state under test.
  ui.auto_check_decided = true;
  ui.state = Checking{};
  {
    // The receiver is moved out, while the sender dies at the end of the block without having sent
    // anything, as when a worker ends early.
    auto [sender, receiver] = task_channel<UpdateMessage>();
    ui.receiver = std::move(receiver);
  }
  t.settle();
  EXPECT_EQ(ui.state, (UpdateState{Failed{"the update check stopped unexpectedly"}}));
  // The receiver is dropped with the failure, so later frames have no dead channel to poll.
  EXPECT_FALSE(ui.receiver);
  EXPECT_FALSE(ui.window_open);
}

TEST(UpdateWindowBody, TheProgressBarBeforeTheTotalIsKnown) {
  UpdateUi update;
  // The size in the Download is not what the bar shows: its total comes from `progress` and reads
  // 0.0 until the transfer fills it in.
  update.state = Downloading{{.file = "q.AppImage", .size = 48'217'000}, {}};
  bool automatic = true;
  UiHarness screen([&](kit::Ui& ui) { update_window_body(ui, update, automatic); });
  screen.settle();
  EXPECT_TRUE(screen.has("0.0 / 0.0 MB"));
  update.progress->total = 48'217'000;
  update.progress->received = 1'000'000;
  screen.settle();
  // A megabyte is 1,000,000 bytes here, so 48,217,000 reads as 48.2.
  EXPECT_TRUE(screen.has("1.0 / 48.2 MB"));
  EXPECT_TRUE(screen.has("Downloading q.AppImage…"));
}

}  // namespace
}  // namespace qm::ui::update
