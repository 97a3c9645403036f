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
  std::string name;            ///< The document's.
  std::uint64_t document = 0;  ///< The `Session::document_generation` it asks about.
};

struct RecoverDialog {
  std::vector<std::string> files;  ///< Newest first.
};

struct NoticeDialog {
  std::string title;
  std::string text;
};

struct RevertDialog {
  std::string name;            ///< The document's.
  std::uint64_t document = 0;  ///< As above.
};

struct TemplateNameDialog {
  std::string name;  ///< As far as it has been typed.
};

/// A dialog is opened by storing it in `GuiApp::modal`.
using ModalDialog = std::variant<SaveChangesDialog, RecoverDialog, NoticeDialog, RevertDialog, TemplateNameDialog>;

/// Whether `dialog` asks about a document other than the one of `document_generation`: once the document it names
/// has been replaced, by a caller of the control port or a script, its answers would act on work it never asked about.
inline bool asks_about_another_document(const ModalDialog& dialog, std::uint64_t document_generation) {
  if (const auto* save = std::get_if<SaveChangesDialog>(&dialog)) return save->document != document_generation;
  if (const auto* revert = std::get_if<RevertDialog>(&dialog)) return revert->document != document_generation;
  return false;
}

}  // namespace qm::ui
