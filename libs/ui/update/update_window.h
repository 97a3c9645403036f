#pragma once

#include <optional>
#include <string_view>

#include "ui/update/update_ui.h"

namespace qm::ui {
namespace kit {
class Context;
class Ui;
}  // namespace kit

namespace update {

/// What a button or the link of "Software Update" asks for.
enum class UpdateAction { Close, Page, Skip, Check, Cancel, Install, Download, Notes };

/// The action's name among the window's clicks: "close", "page", "skip", "check", "cancel", "install", "download".
std::string_view update_action_name(UpdateAction action);

/// What the user did in the window's content this frame, and where its buttons are.
struct UpdateWindowInput {
  std::optional<UpdateAction> action;
  ShownButtons buttons;
};

/// The window's content for the checker's state. It changes nothing but `check_updates`, through its box.
UpdateWindowInput update_window_body(kit::Ui& ui, const UpdateUi& update, bool& check_updates);

/// Where the open window's buttons were last drawn, by action name, for the control port; null while it is closed.
Json update_window_json(const GuiApp& app);

/// Every frame: the poll, then the window while it is open, then what its button asked for.
void update_window(GuiApp& app, kit::Context& context);

}  // namespace update
}  // namespace qm::ui
