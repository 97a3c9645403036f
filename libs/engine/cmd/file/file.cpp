// Opening and saving the document, and leaving the program.

#include "engine/command.h"
#include "engine/files/documents.h"
#include "engine/files/paths.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {
namespace {

// Shared by `open`, `revert` and `recent_files`, so all three answer in the same form. QM_TRY
// leaves at once when opening fails. The counts are read from the session only afterwards and so
// describe the newly opened model. `path` comes back as null when the session has no document path
// after opening.
CommandResult open_path(Session& session, const Args& args, const std::string& path) {
  QM_TRY(open_document(session, args.command(), path));
  const Entities& root = session.model.root;
  return Json{{"path", or_null(session.document_path)},
              {"title", session.document_name},
              {"faces", root.faces.size()},
              {"edges", root.edges.size()},
              {"instances", root.instances.size()}};
}

CommandResult open(Session& session, const Args& args) { return open_path(session, args, QM_TRY(required_path(args))); }

CommandResult save(Session& session, const Args& args) {
  auto path = QM_TRY(args.optional_text("path"));
  // A given path wins over the path of the open file. Only when both are absent is the command
  // refused, so a first save has to name its file.
  if (!path) path = session.document_path;
  if (!path) return args.invalid("the model has no file yet: give `path` (or use save_as)");
  return Json(QM_TRY(save_to_path(session, args.command(), *path)));
}

CommandResult save_as(Session& session, const Args& args) {
  return Json(QM_TRY(save_to_path(session, args.command(), QM_TRY(required_path(args)))));
}

// Goes through write_model_file where the other two saves use save_to_path, which is what keeps
// the copy from becoming the open file.
CommandResult save_copy_as(Session& session, const Args& args) {
  return Json(QM_TRY(write_model_file(session, args.command(), QM_TRY(required_path(args)))));
}

constexpr std::string_view kNeverSaved = "the model has not been saved yet";

// An empty Refusal means the command may run. `revert` tests the same condition again with the
// same text, for calls that do not ask this check first.
Refusal has_file(const Session& session) { return session.document_path ? std::nullopt : Refusal(kNeverSaved); }

CommandResult revert(Session& session, const Args& args) {
  // Path and recent list are copies, because opening works on the session that holds the
  // originals.
  const std::string path = QM_TRY(ok_or(session.document_path, failed_error(kNeverSaved)));
  const std::vector<std::string> recent = session.recent_files;
  // The result is kept instead of being passed through QM_TRY, so that the recent list is put back
  // whether opening succeeds or fails. Returning early here would skip that step.
  CommandResult opened = open_path(session, args, path);
  set_recent_files(session, recent);
  return opened;
}

CommandResult recent_files(Session& session, const Args& args) {
  // A copy, since open_path gets a reference to one of its entries and must still be able to read
  // it while the session changes.
  const std::vector<std::string> files = session.recent_files;
  const auto entry = QM_TRY(args.optional_count("open"));
  if (!entry) return Json{{"files", files}};
  // Zero is refused before the subtraction below, where it would wrap round to a huge index. With
  // three files, `open` 3 gives files[2] and `open` 4 is refused.
  if (*entry == 0) return args.invalid("`open` counts from 1");
  if (*entry > files.size()) return args.invalid("there are only {} recent files", files.size());
  return open_path(session, args, files[*entry - 1]);
}

CommandResult request_exit(Session& session, const Args& args) {
  // `force` is read only when there are unsaved changes. In an unmodified session it is not even
  // parsed.
  if (session.modified && !QM_TRY(args.flag_or("force", false))) {
    return failed(kUnsavedChanges);
  }
  // Nothing is closed here: the flag is a request that the front end acts on.
  session.quit_requested = true;
  return Json{{"exit", true}};
}

}  // namespace

CommandList file_commands() {
  return {
      {.id = "open",
       .label = "Open",
       .shortcut = "Ctrl+O",
       .menu = {"File", "Open"},
       .doc = R"({"path": "house.qmo"} — opens a .qmo model (other importable formats open as a new untitled model); )"
              R"(clears history → {"path", "title", "faces", "edges", "instances"})",
       .run = open},
      {.id = "save",
       .label = "Save",
       .shortcut = "Ctrl+S",
       .menu = {"File", "Save"},
       .doc = R"({"path"?: "house.qmo"} — default: the open file → {"path", "bytes"})",
       .run = save,
       .writes_files = true},
      {.id = "save_as",
       .label = "Save As",
       .shortcut = "Ctrl+Shift+S",
       .menu = {"File", "Save As"},
       .doc = R"({"path": "house.qmo"} — saves and makes it the open file → {"path", "bytes"})",
       .run = save_as,
       .writes_files = true},
      {.id = "save_copy_as",
       .label = "Save a Copy As",
       .menu = {"File", "Save a Copy As"},
       .doc = R"({"path": "backup.qmo"} — writes a copy; the open file and unsaved state stay → {"path", "bytes"})",
       .run = save_copy_as,
       .writes_files = true},
      {.id = "revert",
       .label = "Revert",
       .menu = {"File", "Revert"},
       .doc = "{} — reopen the saved file, discarding unsaved changes (the UI asks first)",
       .enabled = has_file,
       .run = revert},
      {.id = "recent_files",
       .label = "Recent Files",
       .menu = {"File", "Recent Files"},
       .doc = R"({"open"?: 1} — without `open`: the list (most recent first); with it: open that entry )"
              R"((1 = most recent) → {"files"} | open's result)",
       .run = recent_files},
  };
}

CommandList exit_commands() {
  return {
      {.id = "exit",
       .label = "Exit",
       .shortcut = "Ctrl+Q",
       .menu = {"File", "Exit"},
       .doc = R"({"force"?: false} — refused while there are unsaved changes unless `force`; the front end closes)",
       .run = request_exit},
  };
}

}  // namespace qm
