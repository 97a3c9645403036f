#pragma once

#include <optional>
#include <string_view>

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Its controls edit the live preferences, and every change is applied in the same frame.
void draw_preferences_window(GuiApp& app, kit::Context& context);

void open_preferences_window(GuiApp& app);

/// Turns to the section of that name ("general", "Shortcuts"), if there is one.
void show_preferences_section(GuiApp& app, std::string_view name);

/// The name of the section that is showing; none while the window is closed.
std::optional<std::string_view> shown_preferences_section(const GuiApp& app);

}  // namespace qm::ui
