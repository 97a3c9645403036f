#pragma once

#include <string_view>

#include "engine/tool_option.h"
#include "ui/kit/ui.h"

// The active tool's options as widgets of the ribbon. Each change goes back to the tool as the command `tool_option`.
namespace qm::ui {

struct GuiApp;

double tool_option_width(const kit::Painter& painter, const ToolOption& option, std::string_view label);

/// With `focus` a field takes the keyboard, and a list opens.
void draw_tool_option(GuiApp& app, kit::Ui& ui, const ToolOption& option, std::string_view label, const kit::Rect& rect,
                      bool focus);

/// Flips a flag, or moves on to the next of some choices. Says whether the option is of either kind.
bool step_tool_option(GuiApp& app, const ToolOption& option);

}  // namespace qm::ui
