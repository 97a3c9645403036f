#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "json/fwd.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Something that drops the open document, and so may have to wait for the question about unsaved changes.
struct PendingAction {
  enum class Kind : std::uint8_t { New, NewGarden, Open, OpenPath, Quit, NewFromTemplate };

  Kind kind = Kind::New;
  std::string path{};  ///< For `OpenPath` and `NewFromTemplate`.

  bool operator==(const PendingAction&) const = default;
};

struct SaveChangesDialog {
  PendingAction action;
  std::string name;  ///< The document's.
};

struct RecoverDialog {
  std::vector<std::string> files;  ///< Newest first.
};

struct NoticeDialog {
  std::string title;
  std::string text;
};

struct RevertDialog {
  std::string name;  ///< The document's.
};

struct TemplateNameDialog {
  std::string name;  ///< As far as it has been typed.
};

/// A dialog is opened by storing it in `GuiApp::modal`.
using ModalDialog = std::variant<SaveChangesDialog, RecoverDialog, NoticeDialog, RevertDialog, TemplateNameDialog>;

/// Draws the open dialog, if any, and carries out its answer.
void draw_modal_dialog(GuiApp& app, kit::Context& context);

/// The open dialog as the control port reports it; null when there is none.
Json modal_dialog_json(const GuiApp& app);

}  // namespace qm::ui
