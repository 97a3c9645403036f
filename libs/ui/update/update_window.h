#pragma once

#include <optional>

#include "ui/update/update_ui.h"

namespace qm::ui {
namespace kit {
class Context;
class Ui;
}  // namespace kit

namespace update {

/// What a button or the link of "Software Update" asks for.
enum class UpdateAction { Close, Page, Skip, Check, Cancel, Install, Download, Notes };

/// The window's content for the checker's state. It changes nothing but `check_updates`, through its box.
std::optional<UpdateAction> update_window_body(kit::Ui& ui, const UpdateUi& update, bool& check_updates);

/// Every frame: the poll, then the window while it is open, then what its button asked for.
void update_window(GuiApp& app, kit::Context& context);

}  // namespace update
}  // namespace qm::ui
