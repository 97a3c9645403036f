/*
 * Takes the application from start to exit: opens the window, ties a GuiApp to it, loads what was
 * stored, starts the services asked for, opens the first document, loops over frames and then
 * shuts down in a fixed order. The window must outlive the GuiApp, whose callbacks refer to it.
 * The stored state may be absent, and each use of it allows for that.
 */
#include "ui/shell/run_window.h"

#include <filesystem>
#include <ranges>

#include "base/file.h"
#include "base/freed_memory.h"
#include "base/log.h"
#include "desktop/portal.h"
#include "desktop/window.h"
#include "net/http.h"
#include "ui/app/documents.h"
#include "ui/app/recovery.h"
#include "ui/app/ui_commands.h"
#include "ui/icons/app_icon.h"
#include "ui/kit/file_chooser.h"
#include "ui/panels/extensions/extension_windows.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/prefs/stored_state.h"
#include "ui/shell/control/port.h"
#include "ui/shell/data_folders.h"
#include "ui/shell/exchange.h"
#include "ui/shell/frame.h"
#include "ui/update/update_ui.h"

namespace qm::ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere";
constexpr std::uint32_t kIconSize = 128;

void attach_window(GuiApp& app, desktop::Window& window) {
  // The callback below captures `app` and `window` by reference, so both must stay where they are
  // for as long as it can be called.
  app.window = &window;
  app.wake = window.waker();
  app.file_chooser = [&](const desktop::FileRequest& request) -> std::optional<std::string> {
    // The control port answers what only reads while the user chooses.
    app.file_dialog_open = true;
    auto chosen = kit::choose_file(window, app.theme, request, [&] { serve_control_requests_while_waiting(app); });
    app.file_dialog_open = false;
    return chosen;
  };
  if (!window.has_gpu()) log_warn(kLogTarget, "the window has no OpenGL 4.5; the viewport draws on the CPU");
}

void use_data_folder(GuiApp& app, const std::string& folder) {
  app.data_folder = folder;
  recovery_check(app, folder + "/recovery");
  // With an error code instead of an exception, a folder that can't be made costs a warning and
  // the start goes on. A folder that is already there is no error.
  std::error_code error;
  if (std::filesystem::create_directories(folder + "/templates", error); error) {
    log_warn(kLogTarget, "templates folder {}/templates: {}", folder, os_error_text(error.value()));
  }
  // run_window has applied the preferences once already; this second time the data folder is
  // known.
  apply_preferences(app);
  attach_extensions_at_start(app, folder + "/extensions");
}

void open_sample(GuiApp& app) {
  if (const auto opened = try_engine_command(app, "open_sample", Json::object()); !opened) {
    log_warn("quillmere_ui", "sample model: {}", opened.error());
  }
  app.session.document_name = "Sample House";
}

// Exactly one source gives the first document: the sample, a new model when a default template or
// default units are set, or the first file. With none of these, the document that the app began
// with stays.
void open_first_document(GuiApp& app, const StartOptions& options) {
  const Preferences& prefs = app.ui_state.prefs;
  if (options.sample) {
    open_sample(app);
  } else if (options.files.empty() && !(prefs.default_template.empty() && prefs.default_units.empty())) {
    start_new_model(app);
  }
  if (!options.files.empty()) {
    open_file(app, options.files.front());
    // For files a, b and c, a is opened above, then b and c are imported into it, so this order
    // matters.
    for (const std::string& file : options.files | std::views::drop(1))
      import_path(app, file, ImportPlacement::AtOrigin);
  } else if (!options.sample && !options.control_port && prefs.show_welcome) {
    run_ui_command(app, "welcome", Json::object());
  }
}

void run_frames(GuiApp& app, desktop::Window& window, std::optional<StoredState>& stored) {
  const desktop::SystemTheme system_theme(app.wake);
  kit::Context context;
  std::string title;
  // Read after the first document was opened, so that one doesn't count as a change in the loop.
  std::uint64_t document_drawn = app.session.document_generation;
  while (!app.quit_requested) {
    context.begin_frame(window.next_frame());
    app.system_theme = system_theme.scheme() == desktop::ColourScheme::Dark ? kit::Theme::Dark : kit::Theme::Light;
    run_frame(app, context);
    if (const auto seconds = stored ? stored->tick(app) : std::nullopt) context.request_repaint(*seconds);
    // The title starts empty, so the first frame sets it, and later frames do so when the text has
    // changed.
    if (title != window_title(app)) window.set_title(title = window_title(app));
    if (window.present(context.end_frame())) answer_screenshots(app, [&] { return window.screenshot(); });
    // The frame that first drew a new document has let the old one's meshes go, on both sides of the driver.
    if (document_drawn != app.session.document_generation) {
      document_drawn = app.session.document_generation;
      give_back_freed_memory();
    }
  }
}

}  // namespace

Result<void> run_window(const StartOptions& options) {
  // A failure returns from here, before there is any state to save or undo.
  const auto window = QM_TRY(desktop::Window::open(
      {.title = "Quillmere", .application_id = std::string(kApplicationId), .icon = app_icon(kIconSize)}));
  GuiApp app;
  attach_window(app, *window);
  app.system_language = ui_language_from_env();
  apply_preferences(app);
  std::optional<StoredState> stored;
  // Without a settings folder `stored` stays empty: nothing is loaded, ticked or saved.
  if (const auto folder = desktop::settings_folder(kApplicationId))
    stored.emplace(desktop::SettingsStore(*folder), app);
  update::start_updates(app);
  if (options.data_folder) use_data_folder(app, *options.data_folder);
  if (options.control_port) start_control_server(app, *options.control_port);
  open_first_document(app, options);

  run_frames(app, *window, stored);
  // Workers are never joined, but those still asking a service give up now and are waited for, before the
  // program's statics go.
  net::abort_all_exchanges();

  // The last save needs `app` complete, and it comes before the installer is started, which is the
  // final step.
  if (stored) stored->save(app);
  end_recovery(app);
  update::start_pending_installer(app);
  return {};
}

}  // namespace qm::ui
