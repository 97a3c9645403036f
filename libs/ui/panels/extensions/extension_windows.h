#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app/ui_commands.h"
#include "ui/kit/rect.h"

// The window's side of the extensions: the Extension Manager, the Script Console and the host they work through.
// Their texts, and the label of the extensions' toolbar, are English in every language.
namespace qm::ui {

namespace kit {
class Context;
class Ui;
}  // namespace kit

struct ConsoleLine {
  bool is_error = false;
  std::string text;
  bool operator==(const ConsoleLine&) const = default;
};

inline constexpr std::size_t kMaxConsoleLines = 500;

/// What the two windows keep for as long as the window is open; nothing of it is saved.
struct ExtensionUiState {
  std::string console_input;
  std::vector<ConsoleLine> console_lines;  ///< Oldest first.
  std::vector<std::string> console_history;
  std::string install_path;
  std::optional<std::string> selected_extension;
  bool show_extension_manager = false;
  bool show_script_console = false;
  std::optional<kit::Rect> console_input_rect;  ///< Where the input field was last drawn, for the control port.
};

ExtensionUiState& extension_ui(const GuiApp& app);

/// Attaches the host of the extensions folder in place of the console's own, which loads every enabled extension.
void attach_extensions_at_start(GuiApp& app, const std::string& folder);

/// The Extension Manager, then the Script Console, each while it is open.
void extension_windows(GuiApp& app, kit::Context& context);
void draw_extension_manager(GuiApp& app, kit::Context& context);
void draw_script_console(GuiApp& app, kit::Context& context);

/// The strip of the extensions' toolbar commands, under the toolbar while that is shown.
void extension_toolbar(GuiApp& app, kit::Ui& ui);

/// Installs the folder or ZIP at `path` (or the folder of the extension.toml it names), replacing an installed copy.
void install_extension_from_ui(GuiApp& app, std::string_view path);

/// Evaluates console input against the open model, and adds it, its output and its result to the scroll-back.
void run_console_input(GuiApp& app, std::string_view input);

}  // namespace qm::ui
