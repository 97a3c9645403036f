/*
 * Keeps copies of unsaved work for a crash and brings them back in a later run. recovery_check
 * picks the folder, joins its lock file and offers what is left there; until it succeeds nothing
 * is autosaved, though the panic hook still gets its snapshots. From then on autosave_tick
 * compares the session's revision with the two in Recovery, to decide whether to publish a
 * snapshot or write the autosave, and withdraws both once nothing is unsaved. File names carry the
 * writer's process id, and a lock on the byte at that id tells whether the writer still runs.
 * end_recovery clears up at a normal exit.
 */
#include "ui/app/recovery.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "base/file.h"
#include "base/folder.h"
#include "base/log.h"
#include "base/number_text.h"
#include "base/path_text.h"
#include "base/text.h"
#include "io/native/model_file.h"
#include "json/json.h"
#include "model/core/names.h"
#include "ui/app/gui_app.h"
#include "ui/app/panic_hook.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "quillmere_ui::recovery";
// Applied after sorting by date, so the files left out are the oldest ones.
constexpr std::size_t kMaxOfferedFiles = 64;
constexpr double kMsPerMinute = 60'000;
constexpr std::size_t kMaxShownNameChars = 255;

/// Which processes are using a recovery folder. Each locks the byte at its own id in one file, and the system lets go
/// of that lock however the process ends. An id alone would not do, because ids come round again.
class RunningWindows {
 public:
  // Close-on-exec matters here: the lock belongs to the open file description, so a started
  // program that inherited it would keep this process marked as running after its end.
  explicit RunningWindows(const std::string& folder)
      : file_(::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {}

  /// Counts this process in for as long as the object lives.
  void join() const {
    // An open file description lock, not a classic one: closing another descriptor of the same
    // file, as list_recovery_files does with its temporary object, would drop a classic lock of
    // this process.
    flock lock = lock_of(::getpid());
    ::fcntl(file_.get(), F_OFD_SETLK, &lock);
  }

  /// Whether the process has joined through another object.
  bool contains(pid_t process) const {
    flock lock = lock_of(process);
    // GETLK reports only a lock that conflicts, and one held through this same object does not, so
    // a process finds itself only by way of a second object. When the query fails, the process
    // counts as not running.
    return ::fcntl(file_.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  }

 private:
  using flock = struct flock;
  static flock lock_of(pid_t process) {
    // The byte may lie past the end of the file, which therefore stays empty. l_pid is left zero,
    // as F_OFD commands require.
    return {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = process, .l_len = 1};
  }

  FileDescriptor file_;
};

// An empty folder means that recovery is off. Each revision is set only while its copy exists:
// published_revision for the panic hook's snapshot, autosaved_revision for the autosave file.
struct Recovery {
  std::optional<std::string> folder;
  std::optional<RunningWindows> membership;
  std::optional<std::uint64_t> published_revision;
  std::optional<std::uint64_t> autosaved_revision;
  /// When the document became unsaved, or an autosave was last tried.
  std::optional<double> interval_start_ms;
};

/// A recovered document that still has to be saved where its work came from.
struct RecoveredWork {
  bool unconfirmed = false;
};

/// Where the session's work came from, for a recovery file to carry: its file, its name, and when it was noted.
std::string origin_of(const Session& session) {
  // Whole seconds, so that the count is an integer, the only kind of time that read_origin
  // accepts.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return json::compact(Json{{"path", session.document_path ? Json(*session.document_path) : Json()},
                            {"name", session.document_name},
                            {"time", now.time_since_epoch().count()}});
}

struct WorkOrigin {
  std::optional<std::string> path;
  std::string name;
  std::optional<std::int64_t> time;  ///< In seconds since 1970, UTC.
};

/// What a recovery file says of its work; nothing of what is missing or malformed.
WorkOrigin read_origin(const std::optional<std::string>& text) {
  WorkOrigin origin;
  // A missing text takes the same way out as one that does not parse.
  const auto parsed = text ? json::parse(*text) : fail(json::Error{});
  if (!parsed || !parsed->is_object()) return origin;
  const auto text_at = [&](const char* key) -> std::optional<std::string> {
    const auto found = parsed->find(key);
    return found != parsed->end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
  };
  // A relative path would be resolved against this process's working directory, not the writer's,
  // so it is dropped.
  if (auto path = text_at("path"); path && fs::path(*path).is_absolute()) origin.path = std::move(path);
  origin.name = keep_printable(text_at("name").value_or(""), kMaxShownNameChars);
  if (const auto time = parsed->find("time"); time != parsed->end() && time->is_number_integer()) {
    origin.time = time->get<std::int64_t>();
  }
  return origin;
}

std::string autosave_path(const std::string& folder) { return fmt::format("{}/autosave-{}.qmo", folder, ::getpid()); }

/// The process that a file is named after.
std::optional<pid_t> writer_of(const fs::path& file) {
  // The words are views into this string, so it has to stay a named local. "autosave-4711.qmo" and
  // "crash-4711-2.qmo" both give 4711; "earlier-crash-4711.qmo" gives nothing, because its first
  // word is neither of the two.
  const std::string stem = file.stem();
  const std::vector<std::string_view> words = split(stem, '-');
  if (words.size() < 2 || (words[0] != "autosave" && words[0] != "crash")) return std::nullopt;
  const auto id = parse_u64(words[1]);
  // The range check comes before the cast, so that a huge number in a name does not wrap round to
  // the id of some real process.
  return id && std::in_range<pid_t>(*id) ? std::optional(static_cast<pid_t>(*id)) : std::nullopt;
}

std::vector<std::string> model_files_in(const std::string& folder) {
  std::vector<std::string> files = list_folder(folder);
  std::erase_if(files, [](const fs::path& file) { return file.extension() != ".qmo" && file.extension() != ".hdn"; });
  return files;
}

std::vector<std::string> files_named_after_us(const std::string& folder) {
  std::vector<std::string> files = model_files_in(folder);
  // A file without a writer compares unequal to our id as well, and so drops out.
  std::erase_if(files, [](const std::string& file) { return writer_of(file) != ::getpid(); });
  return files;
}

/// Renames what an earlier process with our id left, which we would otherwise overwrite or delete.
void set_namesakes_aside(const std::string& folder) {
  for (const std::string& file : files_named_after_us(folder)) {
    std::error_code error;
    std::string name = path_display_name(file);
    // One prefix at least, then more until the name is free: if "earlier-crash-12.qmo" exists, the
    // next try is "earlier-earlier-crash-12.qmo". The prefix also hides the id from writer_of, so
    // end_recovery leaves the file alone.
    do {
      name = "earlier-" + name;
    } while (fs::exists(sibling_path(file, name), error));
    fs::rename(file, sibling_path(file, name), error);
  }
}

FaultHook internal_error_writer(std::string folder) {
  // The count lives in the closure, so that a second internal error writes crash-PID-2 and leaves
  // the first file as it was.
  return [folder = std::move(folder), count = 0u](const Session& session, std::string_view reason) mutable {
    const std::string path = fmt::format("{}/crash-{}-{}.qmo", folder, ::getpid(), ++count);
    if (const auto written = write_recovery_file(path, session.model, origin_of(session))) {
      log_error(kLogTarget, "internal error ({}); the model was saved to {}", reason, path);
    } else {
      log_error(kLogTarget, "internal error ({}); writing {} failed: {}", reason, path, written.error());
    }
  };
}

void withdraw_unsaved_work(GuiApp& app) {
  Recovery& recovery = app.state<Recovery>();
  // The exchange makes this cheap to repeat: autosave_tick comes here on every call while nothing
  // is unsaved, and only the first call after a publication reaches the hook.
  if (std::exchange(recovery.published_revision, std::nullopt)) publish_recovery_snapshot(std::nullopt);
  remove_own_autosave(app);
}

}  // namespace

void recovery_check(GuiApp& app, const std::string& folder) {
  std::error_code error;
  // Returning here leaves the folder unset, which turns the autosave off.
  if (fs::create_directories(folder, error); error) {
    return log_warn(kLogTarget, "recovery folder {}: {}", folder, os_error_text(error.value()));
  }
  Recovery& recovery = app.state<Recovery>();
  recovery.folder = folder;
  const RunningWindows& windows = recovery.membership.emplace(folder);
  // Must be asked before joining. If nobody holds our id, the files that carry it are from an
  // earlier process; if another object of this process does, they are our own and keep their
  // names.
  if (!windows.contains(::getpid())) set_namesakes_aside(folder);
  windows.join();
  app.session.fault_hook = internal_error_writer(folder);
  if (auto files = list_recovery_files(folder); !files.empty()) app.modal = RecoverDialog{std::move(files)};
}

std::vector<std::string> list_recovery_files(const std::string& folder) {
  // Never joins, so it sees the lock that this process holds through its membership, and our own
  // files are not offered either.
  const RunningWindows windows(folder);
  std::vector<std::pair<fs::file_time_type, std::string>> dated;
  for (std::string& file : model_files_in(folder)) {
    // A file that names no writer, such as one set aside, is always offered.
    if (const auto writer = writer_of(file); writer && windows.contains(*writer)) continue;
    std::error_code error;
    // On failure this gives the earliest time there is, which sorts the file last instead of
    // dropping it.
    const auto written = fs::last_write_time(file, error);
    dated.emplace_back(written, std::move(file));
  }
  std::ranges::sort(dated, std::greater{});

  std::vector<std::string> files;
  for (auto& [written, file] : dated) {
    if (files.size() < kMaxOfferedFiles) files.push_back(std::move(file));
  }
  return files;
}

Result<void> recover_file(GuiApp& app, const std::string& path) {
  const auto load = [&]() -> IoResult<LoadedModelFile> {
    return load_model_file(QM_TRY(read_file_limited(path, kMaxModelFileBytes)));
  };
  LoadedModelFile file = QM_TRY(map_error(load(), [](const IoError& error) { return error.message(); }));
  const WorkOrigin origin = read_origin(file.assets.origin);
  replace_document(app.session, std::move(file.model));
  Session& session = app.session;
  session.document_name = origin.name.empty() ? "Recovered model" : origin.name;
  if (origin.path) {
    session.document_path = origin.path;
    app.document_state<RecoveredWork>().unconfirmed = true;
  }
  // Set before the autosave below, which refuses to write a document that is not modified.
  session.modified = true;
  refresh_model_view(app);
  // Until our own copy is on disk the recovered file may be the only one, so a failed autosave
  // leaves it in place.
  if (autosave_write(app, "recovered")) discard_recovery_files({&path, 1});
  std::string when;
  if (origin.time) {
    using namespace std::chrono;
    const sys_seconds at{seconds(*origin.time)};
    // Rounding down splits the day from the time of day: 90061 seconds become 1970-01-02 and
    // 01:01. Times before 1970 also keep a clock that is not negative.
    const year_month_day date{floor<days>(at)};
    const hh_mm_ss clock{at - floor<days>(at)};
    when = fmt::format(" from {}-{:02}-{:02} {:02}:{:02} UTC", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count());
  }
  set_status_quiet(app,
                   fmt::format("Recovered the unsaved work on {}{}; save it to keep it", session.document_name, when));
  return {};
}

bool is_unconfirmed_recovery(const GuiApp& app) {
  // Work without a path has no file that a save could replace unasked.
  return app.session.document_path && app.document_state<RecoveredWork>().unconfirmed;
}

void confirm_recovery(GuiApp& app) { app.document_state<RecoveredWork>().unconfirmed = false; }

void discard_recovery_files(std::span<const std::string> paths) {
  for (const std::string& path : paths) ::unlink(path.c_str());
}

std::optional<double> autosave_tick(GuiApp& app) {
  Recovery& recovery = app.state<Recovery>();
  const Session& session = app.session;
  if (!session.modified) {
    withdraw_unsaved_work(app);
    return std::nullopt;
  }

  // A copy of the model costs next to nothing, so the snapshot is never behind.
  if (std::exchange(recovery.published_revision, session.revision) != session.revision) {
    publish_recovery_snapshot(session.model, origin_of(session));
  }

  if (!recovery.interval_start_ms) recovery.interval_start_ms = app.frame_ms;
  const double interval_ms = app.ui_state.prefs.autosave_minutes * kMsPerMinute;
  // Zero minutes turns only the timed autosave off; the snapshot above is published all the same.
  // No value means that there is nothing to wait for.
  if (interval_ms == 0 || !recovery.folder || recovery.autosaved_revision == session.revision) return std::nullopt;
  if (app.frame_ms - *recovery.interval_start_ms >= interval_ms && autosave_write(app, "autosave")) return std::nullopt;
  // With 5 minutes, a start at 10,000 ms and a frame at 70,000 ms, 240 seconds are left. After a
  // failed write the interval has just been restarted, so this gives a whole one until the next
  // try.
  return (*recovery.interval_start_ms + interval_ms - app.frame_ms) / 1000;
}

bool autosave_write(GuiApp& app, std::string_view reason) {
  Recovery& recovery = app.state<Recovery>();
  if (!app.session.modified || !recovery.folder) return false;
  // The file already holds this revision, which is as good as having written it now.
  if (recovery.autosaved_revision == app.session.revision) return true;

  // Set before the write, so that a failure also waits a full interval instead of trying again at
  // every tick.
  recovery.interval_start_ms = app.frame_ms;
  const std::string path = autosave_path(*recovery.folder);
  if (const auto written = write_recovery_file(path, app.session.model, origin_of(app.session)); !written) {
    log_warn(kLogTarget, "{}: {}", reason, written.error());
    return false;
  }
  recovery.autosaved_revision = app.session.revision;
  log_info(kLogTarget, "{}: wrote {}", reason, path);
  return true;
}

void remove_own_autosave(GuiApp& app) {
  Recovery& recovery = app.state<Recovery>();
  recovery.interval_start_ms.reset();
  // A revision is noted only by autosave_write, which needs a folder, so the folder is there to
  // dereference.
  if (std::exchange(recovery.autosaved_revision, std::nullopt)) ::unlink(autosave_path(*recovery.folder).c_str());
}

void report_gpu_fault(GuiApp& app, GpuFaultKind kind, std::string_view detail) {
  // Comes before the check for an open dialog, so the work is saved even when the user cannot be
  // told.
  autosave_write(app, "gpu-fault");
  if (app.modal) return;
  const auto text = kind == GpuFaultKind::DeviceLost ? "dialog.graphics_lost" : "dialog.graphics_error";
  app.modal = NoticeDialog{std::string(tr("dialog.graphics_title")), tr_args(text, {{"detail", detail}})};
}

void end_recovery(GuiApp& app) {
  // The snapshot goes first, so that a crash during the rest of the exit has no model left to
  // write. The second step then finds the crash files of this process too, which the autosave's
  // removal does not touch.
  withdraw_unsaved_work(app);
  if (const auto& folder = app.state<Recovery>().folder) discard_recovery_files(files_named_after_us(*folder));
}

}  // namespace qm::ui
