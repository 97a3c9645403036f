/*
 * Builds the file-type filters for each kind of dialog and puts the question to the user through
 * `app.file_chooser`. A call goes from a `FileDialogKind` through `file_filters` to a request with
 * filters and a starting folder, then to the chooser, whose empty answer becomes an error or stays
 * an empty optional. Filters for models are derived from the `file_formats()` table, so its order
 * and its extension lists show in the dialogs; the other kinds have fixed lists. Saving adds a
 * loop that completes a name typed without an extension.
 */
#include "ui/app/file_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/check.h"
#include "base/path_text.h"
#include "base/text.h"
#include "io/formats.h"
#include "ui/app/gui_app.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

using desktop::FileFilter;
using desktop::FilePurpose;
using desktop::FileRequest;

/// Starts in the folder that the preferences name, else in the open model's folder.
FileRequest make_request(const GuiApp& app, FilePurpose purpose, FileDialogKind kind) {
  FileRequest request{.purpose = purpose, .filters = file_filters(kind)};
  const std::filesystem::path document_folder =
      app.session.document_path ? std::filesystem::path(*app.session.document_path).parent_path() : "";
  // The order is the priority: the first folder that exists wins. A blank preference, an unsaved
  // document or a folder that has since been removed is passed over, and if neither folder will
  // do, `request.folder` keeps its default. The `error` overload reports an unreadable path as no
  // directory instead of throwing.
  for (const std::filesystem::path& folder :
       {std::filesystem::path(trim(app.ui_state.prefs.models_folder)), document_folder}) {
    if (std::error_code error; !folder.empty() && std::filesystem::is_directory(folder, error)) {
      request.folder = folder;
      break;
    }
  }
  return request;
}

// An empty answer from the chooser means that the user cancelled, and becomes the error
// "cancelled"; a missing chooser has its own text, so that callers can tell the two apart.
Result<std::string> ask(GuiApp& app, const FileRequest& request) {
  if (!app.file_chooser) return fail("no file dialog is available; pass a path");
  return ok_or(app.file_chooser(request), "cancelled");
}

bool goes(const FileFormat& format, Transfer transfer) {
  return transfer == Transfer::Import ? format.can_import : format.can_export;
}

/// The extensions that files of `format` are written with, which its filter names.
std::span<const std::string_view> current_extensions(const FileFormat& format) {
  // Relies on the legacy extensions standing last in `format.extensions`: with three extensions of
  // which one is legacy, the first two are returned. A legacy extension placed earlier in the
  // table would be offered as a current one.
  return format.extensions.first(format.extensions.size() - legacy_extensions(format).size());
}

/// A filter labelled "`name` (*.a, *.b)" with `named`; the `legacy` extensions are accepted too, and named as legacy
/// ones where `name_legacy`.
FileFilter labelled_filter(std::string_view name, const std::vector<std::string_view>& named,
                           std::span<const std::string_view> legacy, bool name_legacy) {
  // For the name "X", `named` {a, b} and `legacy` {c}, the label is "X (*.a, *.b, legacy *.c)"
  // with `name_legacy` and "X (*.a, *.b)" without. The filter accepts a, b and c in both cases.
  std::vector<std::string> patterns;
  for (const std::string_view extension : named) patterns.push_back(fmt::format("*.{}", extension));
  if (name_legacy) {
    for (const std::string_view extension : legacy) patterns.push_back(fmt::format("legacy *.{}", extension));
  }
  FileFilter filter{fmt::format("{} ({})", name, fmt::join(patterns, ", ")), {named.begin(), named.end()}};
  filter.extensions.insert(filter.extensions.end(), legacy.begin(), legacy.end());
  return filter;
}

const FileFormat& native_format() {
  const auto formats = file_formats();
  const auto native = std::ranges::find(formats, FormatKind::Native, &FileFormat::kind);
  // The table must have a native entry, since the end iterator may not be dereferenced below.
  QM_CHECK(native != formats.end());
  return *native;
}

/// Opening takes the legacy files too and says so; saving writes the current form alone.
FileFilter native_filter(Transfer transfer) {
  const FileFormat& native = native_format();
  const auto current = current_extensions(native);
  const bool opening = transfer == Transfer::Import;
  return labelled_filter(native.name, {current.begin(), current.end()},
                         opening ? legacy_extensions(native) : std::span<const std::string_view>{}, opening);
}

/// The globe viewer's files are offered under its name alone.
std::string_view dialog_name(const FileFormat& format) {
  return format.kind == FormatKind::Kmz ? "Google Earth" : format.name;
}

/// Importing offers one filter of every format that can be read, glTF Binary with glTF, after one of them all;
/// exporting one of every format that can be written, the native one last.
std::vector<FileFilter> model_filters(Transfer transfer) {
  const bool importing = transfer == Transfer::Import;
  std::vector<FileFilter> filters;
  std::vector<std::string_view> every;
  // Extensions of glTF Binary, held back until the next filter is built. This needs its table
  // entry to stand directly before that of glTF: {glb} followed by {gltf} gives one filter naming
  // "*.glb, *.gltf", while another format in between would receive them instead.
  std::vector<std::string_view> carried;
  for (const FileFormat& format : file_formats()) {
    if (!goes(format, transfer)) continue;
    const auto current = current_extensions(format);
    // Collected before the branches below, so that "All supported" also covers the native format
    // and glTF Binary, which leave the loop early.
    every.insert(every.end(), current.begin(), current.end());
    // On import the native filter keeps its place in the table; on export it is skipped here and
    // appended after the loop.
    if (format.kind == FormatKind::Native) {
      if (importing) filters.push_back(native_filter(transfer));
      continue;
    }
    if (importing && format.kind == FormatKind::Glb) {
      carried.assign(current.begin(), current.end());
      continue;
    }
    // The exchange also empties `carried`, or every later filter would name those extensions
    // again.
    std::vector<std::string_view> named = std::exchange(carried, {});
    named.insert(named.end(), current.begin(), current.end());
    filters.push_back(labelled_filter(dialog_name(format), named, {}, false));
  }
  if (importing) {
    // Legacy extensions are accepted here without being named in the label, as `name_legacy` is
    // false.
    filters.insert(filters.begin(), labelled_filter("All supported", every, legacy_extensions(native_format()), false));
  } else {
    filters.push_back(native_filter(transfer));
  }
  return filters;
}

}  // namespace

// Each enumerator has its own case that returns, so a new kind needs one here or it runs into the
// unreachable end. Labels of the fixed filters are written by hand and may name less than is
// accepted: "jpeg" is taken wherever "*.jpg" is shown.
std::vector<FileFilter> file_filters(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::SaveModel: return {native_filter(Transfer::Export)};
    case FileDialogKind::OpenModel: return {native_filter(Transfer::Import)};
    case FileDialogKind::Import: return model_filters(Transfer::Import);
    case FileDialogKind::ExportModel: return model_filters(Transfer::Export);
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
  // Taken from the suggestion once, before the loop, because `request.name` changes on a second
  // round. It is empty when the suggestion has no extension, and then the user's answer is
  // returned as it is.
  const std::string extension = lower_extension(suggested_name);
  while (true) {
    // Cancelling, in the first round or a later one, leaves the loop here with the error.
    const std::string chosen = QM_TRY(ask(app, request));
    // Any extension that the user typed is kept, even a different one. With "plan.png" suggested,
    // "/a/plan.jpg" is returned unchanged, while "/a/plan" goes on to become "/a/plan.png".
    if (extension.empty() || !lower_extension(chosen).empty()) return chosen;
    const std::filesystem::path completed = fmt::format("{}.{}", chosen, extension);
    // A free name is returned at once. If "/a/plan.png" exists, the chooser opens again with that
    // full name filled in, so that accepting it passes the extension test above and ends the loop.
    // A failed lookup counts as not existing.
    if (std::error_code error; !std::filesystem::exists(completed, error)) return completed.string();
    // The chooser has not asked about replacing the file of the completed name.
    request.folder = completed.parent_path();
    request.name = completed.filename();
  }
}

// Cancelling gives an empty result without a message, since the user knows of it; only the missing
// chooser is reported.
std::optional<std::string> choose_file_to_load(GuiApp& app, FileDialogKind kind) {
  if (app.file_chooser) return app.file_chooser(make_request(app, FilePurpose::Open, kind));
  set_status(app, "no file dialog is available");
  return std::nullopt;
}

}  // namespace qm::ui
