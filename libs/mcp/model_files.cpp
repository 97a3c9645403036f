/*
 * Opens a model from a path and writes one to a path, with the lower-cased extension choosing the
 * format both ways. Opening reads the bytes under a size limit, then gives them to the native
 * loader or to the importer, which reaches companion files through a reader confined to the root.
 * Exporting treats PNG as a picture and sends other extensions through format lookup and the
 * exporter. Loader and exporter errors get the path put in front.
 */
#include "mcp/model_files.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <fmt/format.h>
#include <malloc.h>

#include "base/path_text.h"
#include "engine/files/companion_files.h"
#include "engine/files/exports.h"
#include "io/import_file.h"
#include "io/native/model_file.h"
#include "mcp/file_access.h"
#include "model/core/walk.h"

namespace qm::mcp {
namespace {

constexpr ImageOptions kThumbnail{.width = 256, .height = 160, .zoom_extents = true};

// A missing texture does not fail the load; its name becomes a warning on the opened model.
IoResult<OpenedModel> read_native(ByteView bytes, const FileFormat* format) {
  LoadedModelFile file = QM_TRY(load_model_file(bytes));
  OpenedModel opened{std::move(file.model), format};
  for (const std::string& name : file.missing_textures) {
    opened.warnings.push_back(fmt::format("texture {} is missing", name));
  }
  return opened;
}

// Consumes `file`, which goes on to the importer. `left_out` is declared before `companions` and
// emptied only after the import, because it is during the import that companion files are asked
// for.
IoResult<OpenedModel> read_exchange(Bytes&& file, const std::string& path, const FileFormat* format,
                                    const RootFolder& root, std::optional<LengthUnit> unit) {
  std::vector<std::string> left_out;
  const FileAccess companions =
      companion_reader(confined_reader(root, kMaxResourceBytes), confined_locator(root), path, left_out);
  ImportResult imported = QM_TRY(import_file(std::move(file), format->ext(), companions, {.unit = unit}));
  std::ranges::move(left_out, std::back_inserter(imported.warnings));
  return OpenedModel{std::move(imported.model), format, std::move(imported.warnings)};
}

std::optional<Bytes> thumbnail_of(const Model& model) {
  if (model_bounds(model).empty()) return std::nullopt;
  auto png = render_view_png(model, kThumbnail);
  // The mesh was as large as the model. Kept by the allocator, it would add to the peak when the file's text is made.
  ::malloc_trim(0);
  // A failed render is dropped here, so the native file is still exported, only without a
  // thumbnail.
  return png ? std::optional(*std::move(png)) : std::nullopt;
}

}  // namespace

Result<OpenedModel> open_model_file(const std::string& path, std::optional<LengthUnit> unit, const RootFolder& root) {
  const std::string extension = lower_extension(path);
  const FileFormat* format = format_from_extension(extension);
  // An extension that is known but cannot be imported gets the same error as an unknown one,
  // before the file is read.
  if (!format || !format->can_import) return fail(fmt::format("{}: cannot open .{} files", path, extension));

  Bytes bytes = QM_TRY(read_input_file(path, kMaxInputFileBytes));
  // Only the chosen branch is evaluated, so `bytes` is moved from only when the exchange reader
  // takes it.
  return map_error(format->kind == FormatKind::Native ? read_native(bytes, format)
                                                      : read_exchange(std::move(bytes), path, format, root, unit),
                   [&](const IoError& error) { return fmt::format("{}: {}", path, error.message()); });
}

Result<std::vector<std::string>> export_model_file(const Model& model, const std::string& path,
                                                   const OutputOptions& options, const FileOutput& write) {
  const std::string extension = lower_extension(path);
  // Handled ahead of resolve_format, since PNG here is a view of the model; `options.image`
  // matters to this branch alone.
  if (extension == "png") {
    QM_TRY(write(path, QM_TRY(render_view_png(model, options.image))));
    return std::vector{path};
  }

  const auto naming_path = [&](const IoError& error) { return fmt::format("{}: {}", path, error.message()); };
  const FormatKind kind = QM_TRY(map_error(resolve_format(extension, Transfer::Export), naming_path))->kind;
  ExportOptions settings{.name = file_stem_or_model(path),
                         .ascii = options.ascii,
                         .unit = options.unit ? options.unit : default_export_unit(kind)};
  if (kind == FormatKind::Native) settings.native.thumbnail = thumbnail_of(model);
  return write_export_files(QM_TRY(map_error(export_file(model, extension, settings), naming_path)), path, write);
}

}  // namespace qm::mcp
