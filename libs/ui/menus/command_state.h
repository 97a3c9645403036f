#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/error.h"
#include "ui/icons/icon.h"

namespace qm::ui {

struct GuiApp;

/// A command as its button on the ribbon or a toolbar shows it now.
struct CommandState {
  std::string id;
  std::string label;  ///< In the current language, without a closing "…".
  std::optional<Icon> icon{};
  std::optional<std::string> shortcut{};
  Refusal reason{};
  std::optional<bool> checked{};  ///< None unless it is a toggle.
  bool active = false;            ///< Its tool is the one in use.

  bool enabled() const { return !reason; }
  bool lit() const { return active || checked == true; }
};

/// None when there is no such command.
std::optional<CommandState> command_state(const GuiApp& app, std::string_view id);

/// The label and the shortcut, and below them why it is unavailable.
std::string command_tooltip(const CommandState& command);

/// The command's icon or monogram, drained of colour while it is unavailable.
void paint_command_icon(const kit::Painter& painter, const kit::Rect& rect, const CommandState& command);

/// Makes `rect` a button that only answers while it is `enabled`. The caller paints it, in its own disabled colours.
kit::Response sense_button(kit::Ui& ui, kit::Id key, const kit::Rect& rect, bool enabled);

}  // namespace qm::ui
