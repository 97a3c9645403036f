#pragma once

// The window that says where on earth the model stands.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Opens it on the model's location.
void open_location_form(GuiApp& app);

void draw_location_window(GuiApp& app, kit::Context& context);

}  // namespace qm::ui
