#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "desktop/file_request.h"

namespace qm::ui {

struct GuiApp;

/// What a file is chosen for, which decides the file types on offer.
enum class FileDialogKind : std::uint8_t {
  SaveModel,
  OpenModel,
  Import,
  ExportModel,
  ExportImage,
  ExportSection,
  ExportAnimation,
  Image,
  EnvironmentImage,
  Shortcuts,
  ExtensionPackage,
  Spreadsheet,
  PdfDocument,
};

std::vector<desktop::FileFilter> file_filters(FileDialogKind kind);

/// Each asks the user and waits. The error, "cancelled" or that there is no chooser, is not shown in the status bar.
Result<std::string> choose_file_to_open(GuiApp& app, FileDialogKind kind);
/// A name without an extension gets that of `suggested_name`. The user has agreed to replace what is at the path.
Result<std::string> choose_file_to_save(GuiApp& app, FileDialogKind kind, std::string_view suggested_name);

/// For a button that loads a file: none when the user cancels, or when there is no chooser, which the status bar shows.
std::optional<std::string> choose_file_to_load(GuiApp& app, FileDialogKind kind);

}  // namespace qm::ui
