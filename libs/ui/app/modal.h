#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What the modal dialog slot of the application, `GuiApp::modal`, can hold. The dialogs draw it.
namespace qm::ui {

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

}  // namespace qm::ui
