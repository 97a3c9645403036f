/*
 * Sets up the application around its session, runs commands on it and keeps the window's copies of
 * session state current. Engine commands go through `settled` or do the same steps themselves:
 * execute, call `refresh_model_view`, then turn the error into text. The variants differ in
 * whether the status bar shows a failure and in whose words it is told. Preferences flow the other
 * way, from `ui_state` into the session, through `apply_preferences`.
 */
#include "ui/app/gui_app.h"

#include <fmt/format.h>

#include "base/file.h"
#include "base/log.h"
#include "base/text.h"
#include "engine/cmd/site_map/site_credits.h"
#include "engine/execute.h"
#include "engine/registry.h"
#include "engine/tool_input.h"
#include "ext/host.h"
#include "ui/app/bindings.h"
#include "ui/app/frame_timing.h"
#include "ui/app/recovery.h"
#include "ui/app/ui_commands.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

// The document generation at the last `refresh_model_view`. It lives in `state`, because
// `document_state` would be reset by the very replacement that it serves to detect.
struct SeenDocument {
  std::uint64_t generation = 0;
};

// The time is that of the frame's start plus what has passed since: a frame begun at 5000 ms whose
// file chooser stayed open for 8000 ms stamps the message 13000.
void show_status(GuiApp& app, std::string text, bool error) {
  // A frame lasts for as long as a file chooser is open, and the message must not have aged by then.
  const double now_ms = app.frame_ms + app.state<FrameTiming>().elapsed_ms();
  app.status = StatusMessage{std::move(text), now_ms, error};
}

std::string status_text(const CommandError& error) {
  using enum CommandError::Kind;
  // Only these two kinds are reworded with the command's label; other errors keep the engine's
  // text.
  if (error.kind != InvalidParams && error.kind != Unavailable) return error.message();
  const CommandSpec* spec = find_command(error.subject);
  std::string reason = error.detail;
  // Backticks are dropped for the user: label "Move" and detail "`x` is missing" give "Move: x is
  // missing". A subject that is no known command stands in for the label itself.
  std::erase(reason, '`');
  return fmt::format("{}: {}", spec ? spec->label : std::string_view(error.subject), reason);
}

/// Catches up with what the engine did.
template <class T>
Result<T> settled(GuiApp& app, EngineResult<T> result) {
  // Done after failures too, so that the window matches whatever state the command left behind.
  refresh_model_view(app);
  return map_error(std::move(result), [](const CommandError& error) { return error.message(); });
}

/// The same, and a failure is shown.
template <class T>
Result<T> shown(GuiApp& app, EngineResult<T> result) {
  // The status must be set first, as the next line moves the error out of `result`.
  if (!result) set_status(app, result.error());
  return settled(app, std::move(result));
}

// A preference that is not blank wins, then "templates" under the data folder. Nothing checks here
// that the folder exists.
std::optional<std::string> templates_folder(const GuiApp& app) {
  if (const auto chosen = trim(app.ui_state.prefs.templates_folder); !chosen.empty()) return std::string(chosen);
  if (app.data_folder) return *app.data_folder + "/templates";
  return std::nullopt;
}

}  // namespace

// Members are initialised in the order of their declaration: `tool_snapshot` reads `session`, and
// `ui_state` refers to what `own_ui_state_` holds, so both depend on that order in the header.
GuiApp::GuiApp(Model document)
    : session(std::move(document)),
      tool_snapshot(tool_own_view(session)),
      own_ui_state_(std::make_unique<UiState>()),
      ui_state(*own_ui_state_) {
  session.file_output = [](const std::string& path, ByteView bytes) -> Result<std::string> {
    QM_TRY(map_error(write_file_atomic(path, bytes),
                     [&](const FileError& error) { return lossy_utf8(path) + ": " + error.reason; }));
    return path;
  };
  ext::install_console_host(session);
  // `data_folder` and `system_language` still have their defaults here; what derives from them
  // follows only when `apply_preferences` runs again after they are set.
  apply_preferences(*this);
}

// Defined here because `UiState` is incomplete in the header, and `unique_ptr` needs the whole
// type to delete it.
GuiApp::~GuiApp() = default;

void set_status(GuiApp& app, std::string text) {
  log_info("quillmere_ui", "{}", text);
  show_status(app, std::move(text), true);
}

void set_status(GuiApp& app, const CommandError& error) { set_status(app, status_text(error)); }

void set_status_quiet(GuiApp& app, std::string text) { show_status(app, std::move(text), false); }

Outcome run_command(GuiApp& app, std::string_view id, const Json& params) {
  // An empty optional means that the window has no such command, and only then is the engine
  // asked. A failed window command is returned, not retried there.
  if (auto outcome = run_ui_command(app, id, params)) return *std::move(outcome);
  return run_engine_command(app, id, params);
}

Outcome run_engine_command(GuiApp& app, std::string_view id, const Json& params) {
  return shown(app, execute_command(app.session, id, params));
}

Outcome try_engine_command(GuiApp& app, std::string_view id, const Json& params) {
  return settled(app, execute_command(app.session, id, params));
}

Outcome run_engine_command_in_dialog(GuiApp& app, std::string_view id, const Json& params) {
  EngineResult<Json> result = execute_command(app.session, id, params);
  refresh_model_view(app);
  return map_error(std::move(result), status_text);
}

Result<void> start_tool(GuiApp& app, std::string_view id) {
  QM_TRY(shown(app, run_request(app.session, id)));
  return {};
}

Result<void> parse_typed_value(GuiApp& app, std::string_view text) {
  // Blank text succeeds without reaching the tool.
  if (!trim(text).empty()) QM_TRY(shown(app, tool_vcb(app.session, trim(text))));
  return {};
}

void refresh_model_view(GuiApp& app) {
  Session& session = app.session;
  app.tool_snapshot = tool_own_view(session);
  // Stores the new generation while fetching the old, so a replacement is acted on once: 3 then 4
  // removes the autosave, and the next call sees 4 twice.
  const std::uint64_t seen = std::exchange(app.state<SeenDocument>().generation, session.document_generation);
  if (seen != session.document_generation) remove_own_autosave(app);
  if (app.modal && asks_about_another_document(*app.modal, session.document_generation)) app.modal.reset();
  app.ui_state.recent = session.recent_files;
  // Clearing the session's flag hands the request over once; the application's own flag is never
  // cleared here.
  if (std::exchange(session.quit_requested, false)) app.quit_requested = true;
}

void apply_preferences(GuiApp& app) {
  Preferences& prefs = app.ui_state.prefs;
  // Comes first, so that everything below reads sanitized values.
  sanitize_preferences(prefs);
  // A language code that is not recognised falls back to the system's language.
  set_ui_language(language_from_code(prefs.language).value_or(app.system_language));
  app.session.continue_lines = prefs.continue_lines;
  app.session.line_flag = prefs.draw_style;
  app.session.online_services = prefs.online_maps;
  set_flemish_parcel_licence(prefs.parcel_licence);
  app.session.templates_folder = templates_folder(app);
  apply_shortcuts(app);
}

std::string window_title(const GuiApp& app) {
  return app.session.document_name + (app.session.modified ? "*" : "") + " - Quillmere";
}

}  // namespace qm::ui
