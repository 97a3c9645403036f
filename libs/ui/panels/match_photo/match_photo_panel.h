#pragma once

#include <string_view>

#include "ui/app/ui_commands.h"

// The Match Photo section, last in the tray: the photos that scenes keep, and the controls of the photo being
// matched. It changes nothing itself; each control runs one of the match-photo commands.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

void match_photo_section(GuiApp& app, kit::Ui& ui);

/// Whether the section is open in a tray that is shown.
bool match_photo_section_open(const GuiApp& app);

/// Starts matching a new photo, which the user chooses, or takes up a scene's photo again, and opens the section.
void start_match_photo(GuiApp& app, std::string_view command);

/// `panel_match_photo`, and what the Camera menu's entries do when chosen.
UiActions match_photo_actions();

}  // namespace qm::ui
