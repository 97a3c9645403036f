#include "ui/app/file_dialogs.h"

#include <filesystem>

#include <fmt/format.h>

#include "base/check.h"
#include "base/path_text.h"
#include "base/text.h"
#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

using desktop::FileFilter;
using desktop::FilePurpose;
using desktop::FileRequest;

/// Starts in the open model's folder, else in the one the preferences name.
FileRequest make_request(const GuiApp& app, FilePurpose purpose, FileDialogKind kind) {
  FileRequest request{.purpose = purpose, .filters = file_filters(kind)};
  const std::filesystem::path document_folder =
      app.session.document_path ? std::filesystem::path(*app.session.document_path).parent_path() : "";
  for (const std::filesystem::path& folder :
       {document_folder, std::filesystem::path(trim(app.ui_state.prefs.models_folder))}) {
    if (std::error_code error; !folder.empty() && std::filesystem::is_directory(folder, error)) {
      request.folder = folder;
      break;
    }
  }
  return request;
}

Result<std::string> ask(GuiApp& app, const FileRequest& request) {
  if (!app.file_chooser) return fail("no file dialog is available; pass a path");
  return ok_or(app.file_chooser(request), "cancelled");
}

}  // namespace

std::vector<FileFilter> file_filters(FileDialogKind kind) {
  const FileFilter saved{"Quillmere Model (*.qmo)", {"qmo"}};
  const FileFilter opened{"Quillmere Model (*.qmo, legacy *.hdn)", {"qmo", "hdn"}};
  const FileFilter dae{"COLLADA (*.dae)", {"dae"}};
  const FileFilter obj{"Wavefront OBJ (*.obj)", {"obj"}};
  const FileFilter stl{"STL (*.stl)", {"stl"}};
  const FileFilter three_ds{"3D Studio (*.3ds)", {"3ds"}};
  const FileFilter dxf{"AutoCAD DXF (*.dxf)", {"dxf"}};
  const FileFilter kmz{"Google Earth (*.kmz)", {"kmz"}};
  const FileFilter skp{"SKP (*.skp, *.skb)", {"skp", "skb"}};
  switch (kind) {
    case FileDialogKind::SaveModel: return {saved};
    case FileDialogKind::OpenModel: return {opened};
    case FileDialogKind::Import:
      return {{"All supported (*.qmo, *.dae, *.obj, *.stl, *.glb, *.gltf, *.3ds, *.dxf, *.kmz, *.skp, *.skb)",
               {"qmo", "dae", "obj", "stl", "glb", "gltf", "3ds", "dxf", "kmz", "skp", "skb", "hdn"}},
              opened,
              dae,
              obj,
              stl,
              {"glTF (*.glb, *.gltf)", {"glb", "gltf"}},
              three_ds,
              dxf,
              kmz,
              skp};
    case FileDialogKind::ExportModel:
      return {dae, obj, stl, {"glTF Binary (*.glb)", {"glb"}}, three_ds, dxf, kmz, saved};
    case FileDialogKind::ExportImage: return {{"PNG image (*.png)", {"png"}}};
    case FileDialogKind::ExportSection: return {{"SVG drawing (*.svg)", {"svg"}}};
    case FileDialogKind::ExportAnimation: return {{"PNG image sequence (*.png)", {"png"}}};
    case FileDialogKind::Image: return {{"Images (*.png, *.jpg, *.bmp, *.tga)", {"png", "jpg", "jpeg", "bmp", "tga"}}};
    case FileDialogKind::EnvironmentImage:
      return {{"HDR images (*.hdr, *.exr, *.png, *.jpg)", {"hdr", "exr", "png", "jpg", "jpeg"}}};
    case FileDialogKind::Shortcuts: return {{"Keyboard shortcuts (*.json)", {"json"}}};
    case FileDialogKind::ExtensionPackage: return {{"Quillmere extension (*.zip, extension.toml)", {"zip", "toml"}}};
    case FileDialogKind::Spreadsheet: return {{"CSV spreadsheet (*.csv)", {"csv"}}};
    case FileDialogKind::PdfDocument: return {{"PDF document (*.pdf)", {"pdf"}}};
  }
  QM_UNREACHABLE();
}

Result<std::string> choose_file_to_open(GuiApp& app, FileDialogKind kind) {
  return ask(app, make_request(app, FilePurpose::Open, kind));
}

Result<std::string> choose_file_to_save(GuiApp& app, FileDialogKind kind, std::string_view suggested_name) {
  FileRequest request = make_request(app, FilePurpose::Save, kind);
  request.name = suggested_name;
  const std::string extension = lower_extension(suggested_name);
  while (true) {
    const std::string chosen = QM_TRY(ask(app, request));
    if (extension.empty() || !lower_extension(chosen).empty()) return chosen;
    const std::filesystem::path completed = fmt::format("{}.{}", chosen, extension);
    if (std::error_code error; !std::filesystem::exists(completed, error)) return completed.string();
    // The chooser has not asked about replacing the file of the completed name.
    request.folder = completed.parent_path();
    request.name = completed.filename();
  }
}

std::optional<std::string> choose_file_to_load(GuiApp& app, FileDialogKind kind) {
  if (app.file_chooser) return app.file_chooser(make_request(app, FilePurpose::Open, kind));
  set_status(app, "no file dialog is available");
  return std::nullopt;
}

}  // namespace qm::ui
