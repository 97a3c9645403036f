/*
 * Opens, imports, saves and replaces the document, keeping the session's path, name and modified
 * flag in step with it. Actions that would lose unsaved changes enter through `request_action`,
 * which runs them or first puts up a dialog that holds them. Each load or save does its fallible
 * work first and updates the session only after that succeeded. Failures mostly pass through
 * `reported`, which shows them in the status bar and still hands them to the caller.
 */
#include "ui/app/documents.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "base/file.h"
#include "base/folder.h"
#include "base/log.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/files/companion_files.h"
#include "engine/files/documents.h"
#include "engine/lengths.h"
#include "io/import_file.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/params.h"
#include "ui/app/recovery.h"
#include "ui/app/view_requests.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr std::size_t kMaxProblemChars = 300;
constexpr std::size_t kMaxTemplates = 200;

bool is_native(std::string_view path) { return lower_extension(path) == kNativeExtension; }

// Failures to read and failures to parse both come back as plain text, which callers can show as
// it is.
Result<Model> read_model(const Session& session, const std::string& path) {
  Bytes bytes = QM_TRY(read_file_capped(path));
  // Handed over, so that the reader lets the file go once it is parsed. The window shows no import's warnings.
  std::vector<std::string> left_out;
  auto imported =
      import_file(std::move(bytes), path, companion_reader(session.file_reader, session.file_locator, path, left_out));
  return QM_TRY(map_error(std::move(imported), std::mem_fn(&IoError::message))).model;
}

/// The document outlives the working directory, and so does the list of recent files.
std::string full_path(const std::string& path) {
  // If the path cannot be made absolute, it is kept as it was given.
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.string();
}

void set_document_file(Session& session, const std::string& path) {
  session.document_path = full_path(path);
  session.document_name = path_display_name(path);
}

Outcome replace_from_file(GuiApp& app, const std::string& path) {
  Session& session = app.session;
  // The file is read in full before the document is replaced, so one that cannot be read leaves
  // the open model as it was.
  replace_document(session, QM_TRY(read_model(session, path)));
  // Only a native file becomes the document's own file. An import sets just a name, such as "house
  // (imported)", so its source is not made the file that a save writes to.
  if (is_native(path)) {
    set_document_file(session, path);
  } else {
    session.document_name = file_stem_or_model(path_display_name(path)) + " (imported)";
    request_zoom_extents(app);
  }
  refresh_model_view(app);
  const Entities& root = session.model.root;
  return Json{{"path", session.document_path ? Json(*session.document_path) : Json()},
              {"name", session.document_name},
              {"faces", root.faces.size()},
              {"edges", root.edges.size()},
              {"instances", root.instances.size()}};
}

void add_recent_file(GuiApp& app, const std::string& path) {
  push_recent_file(app.session, full_path(path));
  refresh_model_view(app);
}

// Only informs: a model with problems stays open, and the check is skipped altogether when the
// preference is off.
void report_model_problems(GuiApp& app) {
  if (!app.ui_state.prefs.check_problems) return;
  if (const auto checked = validate_model(app.session.model); !checked) {
    const std::string problem = checked.error().message();
    set_status(app, tr_args("status.problems", {{"problem", first_chars(problem, kMaxProblemChars)}}));
  }
}

/// The path to save to, which gets the native extension when it has none.
Result<std::string> native_path(std::string path) {
  // "house" becomes "house.qmo", "house.QMO" is accepted unchanged, and "house.obj" is refused,
  // not renamed.
  if (lower_extension(path).empty()) path += ".qmo";
  if (is_native(path)) return path;
  return fail(fmt::format("Quillmere models are saved as .qmo (use File ▸ Export for {})", path_display_name(path)));
}

void keep_backup(const std::string& path) {
  std::error_code error;
  // At a first save there is no old file, hence nothing to keep.
  if (!std::filesystem::is_regular_file(path, error)) return;
  // A copy cut short by a full disk or a crash must not take the place of the backup that was there.
  const std::string backup = sibling_path(path, file_stem_or_model(path) + ".backup.qmo");
  // A failed backup is logged but does not stop the save.
  if (const auto copied = copy_file_atomic(path, backup); !copied) {
    log_warn("quillmere_ui::files", "backup {}: {}", backup, copied.error().reason);
  }
}

enum class Backup : std::uint8_t { None, Keep };

Outcome write_document(GuiApp& app, const std::string& path, Backup backup) {
  // Encoding comes before any file is touched, so a model that cannot be encoded leaves both the
  // file and its backup alone.
  const Bytes bytes = QM_TRY(map_error(encode_model_file(app.session.model), std::mem_fn(&IoError::message)));
  // A model opened or chosen through a link is saved into the file that the link names, and the link stays.
  const std::string file = linked_file(path);
  // Has to come before the write, which replaces the contents that the backup is to hold.
  if (backup == Backup::Keep) keep_backup(file);
  QM_TRY(write_model_to_path(app, file, bytes));
  // Names the path that was asked for, even when a link led the bytes to another file.
  return Json{{"path", path}, {"bytes", bytes.size()}};
}

}  // namespace

Result<Bytes> read_file_capped(const std::string& path) {
  return map_error(read_file_limited(path, kMaxImportFileBytes), [](const FileError& error) {
    // The shift turns bytes into units of 1,048,576, so a limit of 104,857,600 reads as 100 MB.
    if (!error.exceeded_limit) return error.message();
    return fmt::format("{} is larger than {} MB", error.path, *error.exceeded_limit >> 20);
  });
}

void start_new_model(GuiApp& app) {
  const Preferences& prefs = app.ui_state.prefs;
  const std::string default_template(trim(prefs.default_template));
  // A template that cannot be used counts as none, and the user gets an empty model.
  const bool from_template = !default_template.empty() && start_from_template(app, default_template);

  // The template has already become the document by now. Its model is copied, given the preferred
  // unit and put in place again; a preference that is no unit leaves the model's own.
  Model model = from_template ? app.session.model : Model{};
  if (const auto unit = parse_unit(prefs.default_units)) model.units.length = *unit;
  replace_document(app.session, std::move(model));
  refresh_model_view(app);
  if (!from_template) set_status_quiet(app, std::string(tr("status.new_model")));
}

Outcome start_new_garden(GuiApp& app, const Json& params) {
  Json arguments = Json::object();
  // Only `units` is passed on; other parameters are ignored.
  if (const Json* units = find_param(params, "units")) arguments["units"] = *units;
  Json answer = QM_TRY(try_engine_command(app, "new_garden", arguments));
  app.ui_state.show_tray = app.ui_state.panel_garden_setup = true;
  set_status_quiet(app, std::string(tr("status.new_garden")));
  return answer;
}

Outcome start_from_template(GuiApp& app, const std::string& path) {
  Json answer =
      QM_TRY(reported(app, "New from Template", try_engine_command(app, "new_from_template", {{"path", path}})));
  set_status_quiet(app, "New model from the template " + file_stem_or_model(path_display_name(path)));
  return answer;
}

Outcome open_file(GuiApp& app, const std::string& path) {
  Json answer = QM_TRY(reported(app, "Open", replace_from_file(app, path)));
  // Reached only after a successful load, so files that fail do not enter the recent list.
  add_recent_file(app, path);
  set_status_quiet(app, tr_args("status.opened", {{"name", path_display_name(path)}}));
  // Comes last, so that a problem found is not covered by the note that the file was opened.
  report_model_problems(app);
  return answer;
}

void open_file_for_user(GuiApp& app, const std::string& path) {
  // The status bar already has the reason by now; the dialog adds whether the file is missing or
  // merely unreadable.
  if (open_file(app, path)) return;
  std::error_code error;
  const bool there = std::filesystem::exists(path, error);
  const std::string name = path_display_name(path);
  app.modal =
      NoticeDialog{std::string(tr("dialog.open_failed_title")),
                   tr_args(there ? "dialog.open_failed_unreadable" : "dialog.open_failed_missing", {{"name", name}})};
}

Outcome revert_to_saved(GuiApp& app) {
  // A copy, since `replace_from_file` assigns `document_path` while still using its argument.
  const std::optional<std::string> path = app.session.document_path;
  Json answer = QM_TRY(reported(app, "Revert", path ? replace_from_file(app, *path) : fail(std::string(kNotSavedYet))));
  set_status_quiet(app, "Reverted to the saved " + app.session.document_name);
  return answer;
}

Outcome save_document(GuiApp& app) {
  const std::optional<std::string> path = app.session.document_path;
  // A recovered document that is not yet confirmed asks for a file even if it has a path, so it
  // does not silently write over that file.
  if (!path || is_unconfirmed_recovery(app)) return save_document_as(app, QM_TRY(choose_model_file_to_save(app)));
  return save_document_as(app, *path);
}

Result<std::string> choose_model_file_to_save(GuiApp& app) {
  const std::string& name = app.session.document_name;
  return choose_file_to_save(app, FileDialogKind::SaveModel, is_native(name) ? name : suggested_file_name(app, ".qmo"));
}

Outcome save_document_as(GuiApp& app, const std::string& path) {
  const Result<std::string> target = native_path(path);
  if (!target) {
    set_status(app, "Save: " + target.error());
    return fail(app.status->text);
  }
  const Backup backup = app.ui_state.prefs.backup ? Backup::Keep : Backup::None;
  Json answer = QM_TRY(reported(app, "Save", write_document(app, *target, backup)));
  // From here on the file is written. A failed save returns above, with the modified flag, the
  // document's path and the autosave untouched.
  app.session.modified = false;
  confirm_recovery(app);
  set_document_file(app.session, *target);
  add_recent_file(app, *target);
  remove_own_autosave(app);
  set_status_quiet(app, tr_args("status.saved", {{"name", app.session.document_name}}));
  return answer;
}

// The document keeps its path, name and modified flag, and the copy does not enter the recent
// list.
Outcome save_document_copy(GuiApp& app, const std::string& path) {
  const Result<std::string> target = native_path(path);
  Json answer =
      QM_TRY(reported(app, "Save a Copy", target ? write_document(app, *target, Backup::None) : fail(target.error())));
  // `target` holds a path here, as its error would have been returned above.
  set_status_quiet(app, "Saved a copy as " + path_display_name(*target));
  return answer;
}

std::string suggested_file_name(const GuiApp& app, std::string_view ending) {
  return document_name_stem(app).append(ending);
}

namespace {

// The fallback also stands in for names that are not valid UTF-8.
std::string usable_stem(std::string_view path, std::string_view fallback) {
  const std::string stem = file_stem_or_model(path);
  return is_valid_utf8(stem) && !stem.empty() ? stem : std::string(fallback);
}

}  // namespace

std::string document_name_stem(const GuiApp& app, std::string_view fallback) {
  return usable_stem(app.session.document_name, fallback);
}

// Goes by the file's path, not by the name shown, so an unsaved import gives "model" here whatever
// it is called.
std::string saved_document_stem(const GuiApp& app) {
  return app.session.document_path ? usable_stem(*app.session.document_path, "model") : "model";
}

void request_action(GuiApp& app, PendingAction action) {
  if (!app.session.modified) return run_pending_action(app, action);
  // The action is only stored with the dialog; nothing has happened to the document yet.
  app.modal = SaveChangesDialog{std::move(action), app.session.document_name, app.session.document_generation};
}

void run_pending_action(GuiApp& app, const PendingAction& action) {
  using enum PendingAction::Kind;
  switch (action.kind) {
    case New: start_new_model(app); break;
    case NewGarden: (void)start_new_garden(app, Json::object()); break;
    case Open:
      // When no file is chosen, the current document stays.
      if (const auto path = choose_file_to_open(app, FileDialogKind::OpenModel)) open_file_for_user(app, *path);
      break;
    case OpenPath: open_file_for_user(app, action.path); break;
    case Quit: app.quit_requested = true; break;
    case NewFromTemplate: start_from_template(app, action.path); break;
  }
}

void request_close(GuiApp& app) {
  // With unsaved changes and a dialog already open, closing does nothing, so that dialog and any
  // action it holds are not replaced. An unmodified document quits even then.
  if (!app.session.modified || !app.modal) request_action(app, {PendingAction::Kind::Quit});
}

bool is_model_path(std::string_view path) { return is_native(path) || lower_extension(path) == "hdn"; }

std::vector<std::string> list_templates(const GuiApp& app) {
  if (!app.session.templates_folder) return {};
  std::vector<std::string> paths = list_folder(*app.session.templates_folder);
  std::erase_if(paths, [](const std::string& path) { return !is_valid_utf8(path) || !is_model_path(path); });
  // Sorted before the cut, so a folder of 250 keeps the first 200 by name, regardless of case.
  std::ranges::stable_sort(paths, {}, [](const std::string& path) { return to_lower(path_display_name(path)); });
  // The minimum matters because `resize` also grows: 12 paths stay 12 and are not filled up with
  // empty ones.
  paths.resize(std::min(paths.size(), kMaxTemplates));
  return paths;
}

// Saves and screenshots both write through the session's `file_output`, so replacing that
// redirects them together.
Result<std::string> write_model_to_path(GuiApp& app, const std::string& path, ByteView bytes) {
  return app.session.file_output(path, bytes);
}

// Returns the outcome unchanged, so a call can be wrapped in place and its failure still ends the
// caller.
Outcome reported(GuiApp& app, std::string_view operation, Outcome outcome) {
  if (!outcome) set_status(app, fmt::format("{}: {}", operation, outcome.error()));
  return outcome;
}

}  // namespace qm::ui
