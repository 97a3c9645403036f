/*
 * Runs the update checker as a state machine held in one `UpdateUi`: a check fetches the release
 * feed, a download fetches the package, and a ready package goes to an installer. The network work
 * runs on detached threads, each of which sends one message through a channel; `update_poll` takes
 * it on the main thread and `receive` turns it into the next state. `start_updates` has to run
 * first, as no check starts while `enabled` is false. Installing takes two steps:
 * `apply_downloaded_update` records the package and asks the program to close, and
 * `start_pending_installer` then launches the installer.
 */
#include "ui/update/update_ui.h"

#include <chrono>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "base/log.h"
#include "base/overloaded.h"
#include "base/text.h"
#include "base/version.h"
#include "json/json.h"
#include "ui/app/documents.h"
#include "ui/app/panic_hook.h"
#include "ui/app/web_links.h"
#include "ui/kit/context.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/update/feed_fetch.h"

namespace qm::ui::update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "quillmere_ui::update_ui";
constexpr double kAutomaticCheckAfterSeconds = 8.0;
constexpr std::uint64_t kCheckIntervalSeconds = 86'400;
constexpr double kPollSeconds = 0.25;
constexpr const char* kInvalidPath = "path contains invalid UTF-8 characters";

/// Whole seconds since 1970; none while the clock reads earlier.
std::optional<std::uint64_t> seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A negative count would become a huge number in the unsigned result.
  if (since.count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

bool updates_refused_by_environment() {
  const char* value = std::getenv("QUILLMERE_NO_UPDATES");
  // Unset, empty and "0" leave updates on; any other value, even "false", turns them off.
  return value && *value && std::string_view(value) != "0";
}

/// Starts `work` on a detached thread of that name; the error is the system's words.
Result<void, std::string> start_detached(std::string name, std::function<void()> work) {
  // Starting a thread throws `std::system_error` when the system cannot give one. It is caught
  // here so that callers can show a `Failed` state.
  try {
    start_detached_worker(std::move(name), std::move(work));
    return {};
  } catch (const std::system_error& error) {
    return fail(error.code().message());
  }
}

std::string_view phase_name(const UpdateState& state) {
  constexpr std::string_view kNames[] = {"idle", "checking", "checked", "downloading", "ready", "failed"};
  // The variant's index picks the name, so the list must keep the order of the alternatives in
  // `UpdateState`: `Checked` is the third, index 2, and gives "checked".
  return kNames[state.index()];
}

void receive(GuiApp& app, UpdateUi& ui, UpdateMessage message) {
  std::visit(Overloaded{
                 [&](CheckFailed& failed) {
                   log_warn(kLogTarget, "updates: check failed: {}", failed.error.text());
                   ui.state = Failed{failed.error.text()};
                 },
                 [&](CheckDone& done) {
                   log_info(kLogTarget, "updates: {}", assessment_debug_text(done.assessment));
                   std::optional<Download> package;
                   // Without an install kind that has a package kind, `package` stays empty and
                   // the window offers the releases page in place of a download.
                   if (ui.install_kind) {
                     if (const auto kind = package_kind(*ui.install_kind)) {
                       package = find_download(done.feed, "linux", "x86_64", *kind);
                     }
                   }
                   const auto* available = std::get_if<Available>(&done.assessment);
                   // Only an automatic check has to open the window, since a manual one did so
                   // when it started. The skipped version is compared for equality: with "0.2.0"
                   // skipped, an automatic check that finds 0.2.0 stays quiet, while 0.3.0 opens
                   // the window.
                   if (!ui.manual && available && available->latest != app.ui_state.prefs.skipped_update) {
                     ui.window_open = true;
                   }
                   // The moves come last because `available` points into `done.assessment` and the
                   // package search reads `done.feed`.
                   ui.state = Checked{std::move(package), std::move(done.assessment), std::move(done.feed)};
                 },
                 [&](DownloadDone& done) {
                   Feed feed;
                   // The feed must be moved out before `ui.state` is assigned, which destroys the
                   // `Downloading` that holds it. `Ready` carries it on for the version shown in
                   // the window.
                   if (auto* downloading = std::get_if<Downloading>(&ui.state)) feed = std::move(downloading->feed);
                   if (done.outcome) {
                     log_info(kLogTarget, "updates: downloaded and verified {}", done.outcome->string());
                     ui.state = Ready{std::move(*done.outcome), std::move(feed)};
                   } else {
                     log_warn(kLogTarget, "updates: download failed: {}", done.outcome.error().text());
                     ui.state = Failed{done.outcome.error().text()};
                   }
                   // A finished download brings the window back even if the user closed it
                   // meanwhile, whether it succeeded or failed.
                   ui.window_open = true;
                 },
             },
             message);
}

// A Linux path may hold any bytes, but JSON text is UTF-8, so a path that is not valid is replaced
// by a fixed message.
Json path_json(const fs::path& path) { return is_valid_utf8(path.native()) ? Json(path.native()) : Json(kInvalidPath); }

}  // namespace

void start_updates(GuiApp& app) {
  UpdateUi& ui = app.state<UpdateUi>();
  // On this return `enabled` stays false and `install_kind` empty, the two things the other
  // functions test before they act.
  if (update_source().server.empty() || updates_refused_by_environment()) return;
  ui.enabled = true;
  ui.install_kind = detect_install_kind();
  log_info(kLogTarget, "updates: installed as Some({})", install_kind_debug_text(*ui.install_kind));
}

void spawn_update_check(GuiApp& app, bool manual) {
  UpdateUi& ui = app.state<UpdateUi>();
  const bool busy = std::holds_alternative<Checking>(ui.state) || std::holds_alternative<Downloading>(ui.state);
  // One job runs at a time, as there is one receiver. A manual request during a job shows the
  // window and marks the job as the user's; an automatic one changes nothing, since both flags are
  // only ever raised here.
  if (!ui.enabled || busy) {
    ui.window_open = ui.window_open || manual;
    ui.manual = ui.manual || manual;
    return;
  }
  ui.window_open = manual;
  ui.manual = manual;
  ui.state = Checking{};
  // Noted at the start, so a check that fails also counts and the next automatic one waits its
  // full interval. An unreadable clock stores 0, which makes a check due once the clock is right.
  app.ui_state.prefs.last_update_check = seconds_now().value_or(0);

  auto [sender, receiver] = task_channel<UpdateMessage>();
  // `std::function` needs a closure that can be copied; the shared pointer provides that without
  // copying the sender itself. The source is read here, on the main thread, and the worker gets
  // its own.
  auto started = start_detached("quillmere-update-check", [sender = std::make_shared<UpdateSender>(std::move(sender)),
                                                           source = update_source()]() mutable {
    update_feed_worker(std::move(*sender), std::move(source));
  });
  // The receiver is kept only when a thread exists to answer it; otherwise the state becomes
  // `Failed` at once and does not stay busy.
  if (started) {
    ui.receiver = std::move(receiver);
  } else {
    ui.state = Failed{started.error()};
  }
}

void update_poll(GuiApp& app, kit::Context& context) {
  UpdateUi& ui = app.state<UpdateUi>();
  if (!ui.enabled) return;
  if (!ui.auto_check_decided) {
    const double seconds = app.frame_ms / 1000;
    // The test is strict, so the repaint requested below aims 0.05 seconds past the limit: at 3
    // seconds it asks for a frame in 5.05, at 8.05.
    if (seconds > kAutomaticCheckAfterSeconds) {
      // Set before the conditions are looked at, so the question is settled for this run even when
      // the check is not due, is switched off or the clock cannot be read.
      ui.auto_check_decided = true;
      if (const auto now = seconds_now()) {
        const std::uint64_t last = app.ui_state.prefs.last_update_check;
        // A last check in the future, after the clock was set back, counts as no time elapsed; the
        // unsigned subtraction would wrap round. With a last check at 1,000,000, the next is due
        // from 1,086,400.
        const std::uint64_t elapsed = last > *now ? 0 : *now - last;
        if (elapsed >= kCheckIntervalSeconds && app.ui_state.prefs.check_updates) spawn_update_check(app, false);
      }
    } else {
      // An idle window draws no frames, so it asks for the one in which the check is decided.
      context.request_repaint(kAutomaticCheckAfterSeconds - seconds + 0.05);
    }
  }
  if (!ui.receiver) return;
  auto received = ui.receiver->poll();
  std::visit(Overloaded{
                 [&](StillRunning) { context.request_repaint(kPollSeconds); },
                 [&](TaskLost) {
                   // The state has to leave `Checking` or `Downloading` here, or
                   // `spawn_update_check` would take the lost job for a running one and refuse
                   // each new check.
                   ui.receiver.reset();
                   ui.state = Failed{std::string(tr("update.err_stopped"))};
                 },
                 [&](UpdateMessage& message) {
                   // The message lives in the local `received`, so the receiver can be dropped
                   // before it is worked in.
                   ui.receiver.reset();
                   receive(app, ui, std::move(message));
                   context.request_repaint();
                 },
             },
             received);
}

std::optional<Outcome> run_check_for_update(GuiApp& app, const Json& params) {
  if (!app.state<UpdateUi>().enabled) return std::nullopt;
  const bool status_only = params.is_object() && params.contains("status") && params["status"] == Json(true);
  if (!status_only) spawn_update_check(app, true);
  // Read after the check was started, so for a check begun here the answer says "checking", or
  // "failed" if its thread did not start.
  return Outcome(update_status_json(app));
}

Json update_status_json(const GuiApp& app) {
  const UpdateUi& ui = app.state<UpdateUi>();
  const Preferences& prefs = app.ui_state.prefs;
  Json status{
      {"enabled", ui.enabled},    {"phase", phase_name(ui.state)},    {"open", ui.window_open},
      {"version", app_version()}, {"automatic", prefs.check_updates}, {"skipped", prefs.skipped_update},
      {"package", nullptr},
  };
  // "package" describes how the program was installed; the file to fetch is under "download". If
  // the kind cannot be converted, the error text takes its place.
  if (ui.install_kind) {
    const auto kind = install_kind_to_json(*ui.install_kind);
    status["package"] = kind ? *kind : Json(kind.error());
  }
  // Adds the keys that belong to the current phase. `Idle` and `Checking` fall to the last handler
  // and add none.
  std::visit(Overloaded{
                 [&](const Checked& checked) {
                   status["assessment"] = assessment_to_json(checked.assessment);
                   status["download"] = checked.package ? download_to_json(*checked.package) : Json();
                 },
                 [&](const Downloading& downloading) { status["download"] = download_to_json(downloading.package); },
                 [&](const Ready& ready) { status["file"] = path_json(ready.package); },
                 [&](const Failed& failed) { status["error"] = failed.message; },
                 [](const auto&) {},
             },
             ui.state);
  return status;
}

// The "unknown" answer has no "latest" key, so a reader must look at "state" first.
Json assessment_to_json(const Assessment& assessment) {
  return std::visit(Overloaded{
                        [](const UpToDate& a) {
                          return Json{{"state", "up_to_date"}, {"current", a.current}, {"latest", a.latest}};
                        },
                        [](const Available& a) {
                          return Json{{"state", "available"}, {"current", a.current}, {"latest", a.latest}};
                        },
                        [](const Unknown& a) {
                          return Json{{"state", "unknown"}, {"current", a.current}};
                        },
                    },
                    assessment);
}

Json download_to_json(const Download& download) {
  return {{"platform", download.platform}, {"arch", download.arch}, {"kind", download.kind},
          {"file", download.file},         {"url", download.url},   {"sha256", download.sha256},
          {"size", download.size}};
}

// The doubled braces are fmt's way of writing one literal brace.
std::string assessment_debug_text(const Assessment& assessment) {
  return std::visit(Overloaded{
                        [](const UpToDate& a) {
                          return fmt::format("UpToDate {{ current: \"{}\", latest: \"{}\" }}", a.current, a.latest);
                        },
                        [](const Available& a) {
                          return fmt::format("Available {{ current: \"{}\", latest: \"{}\" }}", a.current, a.latest);
                        },
                        [](const Unknown& a) { return fmt::format("Unknown {{ current: \"{}\" }}", a.current); },
                    },
                    assessment);
}

void start_update_download(GuiApp& app) {
  UpdateUi& ui = app.state<UpdateUi>();
  auto* checked = std::get_if<Checked>(&ui.state);
  if (!checked || !checked->package) return;
  // Taken out whole, because the state that owns it is replaced on the next line. `Idle` is only a
  // stopgap: the function ends in `Downloading` or `Failed`, before another frame can see it.
  Checked taken = std::move(*checked);
  ui.state = Idle{};
  // Each download gets a new object, so a cancel flag or byte count from an earlier one does not
  // carry over, even if its worker still holds the old pointer.
  ui.progress = std::make_shared<DownloadProgress>();
  DownloadPlace place = update_download_folder(ui.install_kind, taken.feed.version);

  auto [sender, receiver] = task_channel<UpdateMessage>();
  // The thread gets a copy of the package, as the state keeps the original for display. The
  // progress object is shared by both sides.
  auto started =
      start_detached("quillmere-update-download", [sender = std::make_shared<UpdateSender>(std::move(sender)),
                                                   package = *taken.package, place = std::move(place),
                                                   progress = ui.progress]() mutable {
        update_download_worker(std::move(*sender), std::move(package), std::move(place), std::move(progress));
      });
  if (started) {
    ui.receiver = std::move(receiver);
    ui.state = Downloading{std::move(*taken.package), std::move(taken.feed)};
  } else {
    ui.state = Failed{started.error()};
  }
}

void apply_downloaded_update(GuiApp& app) {
  UpdateUi& ui = app.state<UpdateUi>();
  const auto* ready = std::get_if<Ready>(&ui.state);
  if (!ready) return;
  ui.window_open = false;
  // For a Flatpak the package is opened through a file URL and the program keeps running. The
  // state stays `Ready`, so the window can offer it again.
  if (ui.install_kind && std::holds_alternative<install::Flatpak>(*ui.install_kind)) {
    if (const auto opened = open_url(app, "file://" + lossy_utf8(ready->package.native())); !opened) {
      set_status(app, opened.error());
    }
    return;
  }
  // Copied, not moved, and set before the close is requested: `start_pending_installer` finds the
  // package here at exit.
  ui.pending_installer = ready->package;
  request_close(app);
}

bool start_pending_installer(GuiApp& app) {
  UpdateUi& ui = app.state<UpdateUi>();
  // Taking the package empties the field, so a second call finds nothing and returns false.
  const std::optional<fs::path> package = std::exchange(ui.pending_installer, std::nullopt);
  if (!ui.install_kind || !package) return false;
  std::error_code error;
  // On Linux this link names the running executable. If it cannot be read, the installer is given
  // an empty path.
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) executable.clear();
  const auto started = start_update_installer(*ui.install_kind, *package, executable);
  if (!started) {
    log_error(kLogTarget, "updates: could not start the installer: {}", started.error().text());
    return false;
  }
  log_info(kLogTarget, "updates: started {}", started->string());
  return true;
}

// Runs on the worker thread and works only on its own arguments, never on `GuiApp`. Either path
// sends exactly one message.
void update_feed_worker(UpdateSender sender, UpdateSource source) {
  const std::string version(trim(app_version()));
  auto feed = fetch_release_feed(source.feed_address(), version, std::nullopt, source.key_text);
  if (!feed) {
    sender.send(CheckFailed{std::move(feed.error())});
    return;
  }
  // Worked out before the feed is moved into the message.
  Assessment assessment = assess_release(*feed, version);
  sender.send(CheckDone{std::move(*feed), std::move(assessment)});
}

void update_download_worker(UpdateSender sender, Download download, DownloadPlace place,
                            std::shared_ptr<DownloadProgress> progress) {
  // Success and failure travel in the same message; `receive` tells them apart.
  sender.send(DownloadDone{download_update_package(download, place, app_version(), *progress)});
}

}  // namespace qm::ui::update
