#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/fwd.h"
#include "ui/app/background_task.h"
#include "ui/app/gui_app.h"
#include "ui/kit/rect.h"
#include "ui/update/feed.h"
#include "ui/update/feed_fetch.h"
#include "ui/update/install_kind.h"
#include "ui/update/package_download.h"

namespace qm::ui {
namespace kit {
class Context;
}

namespace update {

/// What the update checker is doing or has found.
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Checking {
  bool operator==(const Checking&) const = default;
};
struct Checked {
  std::optional<Download> package;  ///< For this installation; none when it cannot update itself.
  Assessment assessment;
  Feed feed;
  bool operator==(const Checked&) const = default;
};
struct Downloading {
  Download package;
  Feed feed;
  bool operator==(const Downloading&) const = default;
};
struct Ready {
  std::filesystem::path package;  ///< Verified.
  Feed feed;
  bool operator==(const Ready&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
using UpdateState = std::variant<Idle, Checking, Checked, Downloading, Ready, Failed>;

/// What a worker thread hands back, once.
struct CheckDone {
  Feed feed;
  Assessment assessment;
};
struct CheckFailed {
  UpdateError error;
};
struct DownloadDone {
  Result<std::filesystem::path, UpdateError> outcome;
};
using UpdateMessage = std::variant<CheckDone, CheckFailed, DownloadDone>;
using UpdateSender = TaskSender<UpdateMessage>;
using UpdateReceiver = TaskReceiver<UpdateMessage>;

/// The buttons of "Software Update" as last drawn, by the name of their action, for the control port.
using ShownButtons = std::vector<std::pair<std::string_view, kit::Rect>>;

/// The update checker's part of the window. Only the main thread touches it.
struct UpdateUi {
  bool enabled = false;      ///< Updates are on for this run.
  bool window_open = false;  ///< "Software Update" is shown.
  bool manual = false;       ///< The running or last check was the user's.
  bool auto_check_decided = false;
  std::optional<InstallKind> install_kind;  ///< None while updates are off.
  UpdateState state;
  std::shared_ptr<DownloadProgress> progress = std::make_shared<DownloadProgress>();
  std::optional<UpdateReceiver> receiver;                  ///< Of the job under way.
  std::optional<std::filesystem::path> pending_installer;  ///< A verified package to install at exit.
  ShownButtons shown_buttons;
};

/// Turns the checker on, unless the build has no update server or `QUILLMERE_NO_UPDATES` says no, and finds out how
/// the program was installed. Before the first frame.
void start_updates(GuiApp& app);

/// Starts a check, or makes a running job the user's.
void spawn_update_check(GuiApp& app, bool manual);

/// Takes a worker's message, and starts the automatic check once a run when one is due. Every frame.
void update_poll(GuiApp& app, kit::Context& context);

/// `check_for_update`: none while updates are off, so that the releases page answers instead.
std::optional<Outcome> run_check_for_update(GuiApp& app, const Json& params);

/// What the checker is doing, for callers of `check_for_update`.
Json update_status_json(const GuiApp& app);
Json assessment_to_json(const Assessment& assessment);
Json download_to_json(const Download& download);
/// For the log: `Available { current: "0.1.2", latest: "0.2.0" }`.
std::string assessment_debug_text(const Assessment& assessment);

/// The window's "Update Now": downloads the package of a `Checked` state.
void start_update_download(GuiApp& app);

/// "Restart and Update", or for a Flatpak "Open in Software Installer".
void apply_downloaded_update(GuiApp& app);

/// At exit: starts the installer of a pending package. True when one was started.
bool start_pending_installer(GuiApp& app);

/// The bodies of the threads "quillmere-update-check" and "quillmere-update-download".
void update_feed_worker(UpdateSender sender, UpdateSource source);
void update_download_worker(UpdateSender sender, Download download, DownloadPlace place,
                            std::shared_ptr<DownloadProgress> progress);

}  // namespace update
}  // namespace qm::ui
