#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engine/session.h"
#include "engine/tool_view.h"
#include "json/fwd.h"
#include "ui/app/modal.h"
#include "ui/app/state_store.h"
#include "ui/kit/rect.h"
#include "ui/kit/theme.h"
#include "ui/translations/tr.h"

namespace qm::desktop {
class Window;
struct FileRequest;
}  // namespace qm::desktop

namespace qm::ui {

struct UiState;

/// What a command or a file operation of the window answers, or the text of its error.
using Outcome = Result<Json>;

struct StatusMessage {
  std::string text;
  double set_at = 0;  ///< On the clock of `frame_ms`.
  bool error = false;

  bool operator==(const StatusMessage&) const = default;
};

/// The application: the open document and all that the window keeps between frames. It belongs to the main thread.
/// The document's name, path and unsaved flag are the session's.
struct GuiApp {
  explicit GuiApp(Model document = {});
  ~GuiApp();
  GuiApp(const GuiApp&) = delete;
  GuiApp& operator=(const GuiApp&) = delete;

  /// What one part of the window keeps, as a struct of its own that is made on first use: `app.state<TagsPanel>()`.
  template <class State>
  State& state() const {
    return states_.get<State>();
  }

  /// The same for what belongs to one document: it is back at its defaults once the document has been replaced.
  template <class State>
  State& document_state() const {
    return states_.get_for<State>(session.document_generation);
  }

  Session session;
  ToolView tool_snapshot;  ///< Taken before each frame is drawn and after each command.

 private:
  // The UI state is a record of the preferences' part: held through a pointer, it is known only where it is read.
  std::unique_ptr<UiState> own_ui_state_;

 public:
  UiState& ui_state;  ///< What the window remembers of its user (`prefs/records/ui_state.h`), with the preferences.
  std::optional<ModalDialog> modal;
  std::optional<StatusMessage> status;
  std::string vcb_text;  ///< What has been typed for the Measurements box.

  // The present frame.
  double frame_ms = 0;  ///< Since the window opened.
  std::uint64_t frame_count = 0;
  std::uint64_t shown_frame = 0;  ///< The last of them that the window showed.
  double pixels_per_point = 1;
  kit::Theme theme = kit::Theme::Light;    ///< The one in effect.
  std::optional<kit::Rect> viewport_rect;  ///< Where the view of the model was last laid out.

  // The surroundings. An application without a window works without them.
  desktop::Window* window = nullptr;
  std::function<void()> wake = [] {};  ///< Asks for a frame. A copy may be called from any thread.
  /// Asks the user for a file and waits; none when they cancel. The window asks through `kit::choose_file`.
  std::function<std::optional<std::string>(const desktop::FileRequest&)> file_chooser;
  bool file_dialog_open = false;  ///< While `file_chooser` waits for the user.
  kit::Theme system_theme = kit::Theme::Light;
  UiLanguage system_language = UiLanguage::English;
  std::optional<std::string> data_folder;  ///< Holds "recovery" and "templates".

  bool quit_requested = false;  ///< The window closes after this frame, without a question.

 private:
  mutable StateStore states_;
};

/// Shows a failure in the status bar, and logs it.
void set_status(GuiApp& app, std::string text);

/// Shows a failure of the engine in the status bar, in the user's words: the command's name and the reason, as the
/// menus put a refusal. Callers are answered with the engine's own text, which names commands and arguments as they
/// write them.
void set_status(GuiApp& app, const CommandError& error);

/// Shows a confirmation or a hint in the status bar.
void set_status_quiet(GuiApp& app, std::string text);

/// Runs a command of the window, or else of the engine. A failure is also shown in the status bar.
Outcome run_command(GuiApp& app, std::string_view id, const Json& params = Json::object());

/// Runs a command of the engine, whatever the window has under the same id.
Outcome run_engine_command(GuiApp& app, std::string_view id, const Json& params = Json::object());

/// The same, for a caller that words the failure itself.
Outcome try_engine_command(GuiApp& app, std::string_view id, const Json& params);
/// The same for a dialog, which shows a failure itself: in the words that the status bar would use.
Outcome run_engine_command_in_dialog(GuiApp& app, std::string_view id, const Json& params);

/// Starts a command's tool, or runs a command that has none. A failure is also shown in the status bar.
Result<void> start_tool(GuiApp& app, std::string_view id);

/// Hands the text of the Measurements box to the active tool. A failure is also shown in the status bar.
Result<void> parse_typed_value(GuiApp& app, std::string_view text);

/// Catches up with the session. Due after each change to it that is not made through the functions above.
void refresh_model_view(GuiApp& app);

/// Sanitizes the preferences and makes the window and the session follow them.
void apply_preferences(GuiApp& app);

/// The document's name, "*" while it has unsaved changes, and the program's name.
std::string window_title(const GuiApp& app);

}  // namespace qm::ui
