#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// The garden's bill of quantities, as the quantity report answers it, kept up with the model while it is open.
void draw_quantity_report_window(GuiApp& app, kit::Context& context);

}  // namespace qm::ui
