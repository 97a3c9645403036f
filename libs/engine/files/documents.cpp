/*
 * Opens model files into a session and saves its document as a native file. Opening first builds a
 * complete `LoadedDocument` from a session it cannot change, and only then replaces the document.
 * Saving encodes and writes first, and only then clears the unsaved mark and takes the file over.
 * In both, the steps that can fail come before the session is changed, and that order has to stay.
 */
#include "engine/files/documents.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "base/path_text.h"
#include "engine/files/companion_files.h"
#include "engine/files/paths.h"
#include "image/encode.h"
#include "io/formats.h"
#include "io/import_file.h"
#include "io/native/model_file.h"
#include "json/json.h"
#include "render/render_image.h"

namespace qm {
namespace {

constexpr std::uint32_t kThumbnailWidth = 256;
constexpr std::uint32_t kThumbnailHeight = 192;

// A drawing or encoding that fails gives no thumbnail and not an error, so a model that cannot be
// drawn can still be saved.
std::optional<Bytes> thumbnail_png(const Model& model) {
  const auto image = render_model_image(model, model.camera, kThumbnailWidth, kThumbnailHeight, {.antialias = true});
  if (!image) return std::nullopt;
  auto png = encode_image_png(*image);
  return png ? std::optional(*std::move(png)) : std::nullopt;
}

}  // namespace

void adopt_file(Session& session, const std::string& path) {
  session.document_path = path;
  session.document_name = path_display_name(path);
  push_recent_file(session, path);
}

EngineResult<LoadedDocument> load_document(const Session& session, std::string_view command, const std::string& path) {
  auto bytes = session.file_reader(path, kMaxFileReadBytes);
  if (!bytes) return invalid_params(command, bytes.error().message);

  const std::string name = path_display_name(path);
  // Puts the file's name before the reason when its contents cannot be understood. A path that
  // cannot be read is refused in the name of the command instead.
  const auto unreadable = [&](const IoError& error) { return failed_error(name + ": " + error.message()); };
  const std::string extension = lower_extension(path);
  // Native files take a loader of their own and return here; the import formats are asked only
  // about the rest.
  if (extension == kNativeExtension) {
    return LoadedDocument{QM_TRY(map_error(load_model_file(*bytes), unreadable)).model, true};
  }
  if (!resolve_format(extension, Transfer::Import)) {
    return invalid_params(command, path_excerpt(name) + ": not a model format that can be opened");
  }
  // The reader fills this while `import_file` runs, so it must be declared before the reader and
  // can be joined to the importer's warnings only afterwards.
  std::vector<std::string> left_out;
  ImportResult imported =
      QM_TRY(map_error(import_file(std::move(*bytes), extension,
                                   companion_reader(session.file_reader, session.file_locator, path, left_out)),
                       unreadable));
  std::ranges::move(left_out, std::back_inserter(imported.warnings));
  return LoadedDocument{std::move(imported.model), false, std::move(imported.warnings)};
}

EngineResult<std::vector<std::string>> open_document(Session& session, std::string_view command,
                                                     std::string_view path) {
  const std::string checked = QM_TRY(check_command_path(command, path));
  LoadedDocument loaded = QM_TRY(load_document(session, command, checked));
  // Nothing below this can be refused any more. Moving the call above the load would lose the old
  // document to a file that cannot be read.
  replace_document(session, std::move(loaded.model));
  if (loaded.native) {
    adopt_file(session, checked);
  } else {
    // "chair.obj" is shown as "chair (imported)". No path is adopted, so the document is not tied
    // to the file it was read from.
    session.document_name = file_stem_or_model(path_display_name(checked)) + " (imported)";
  }
  return std::move(loaded.warnings);
}

IoResult<Bytes> encode_model_file(const Model& model) {
  return save_model_file(model, {.thumbnail = thumbnail_png(model), .textures = {}});
}

void to_json(Json& json, const WrittenFile& file) { json = {{"path", file.path}, {"bytes", file.bytes}}; }

EngineResult<WrittenFile> write_model_file(const Session& session, std::string_view command, std::string_view path) {
  std::string target = QM_TRY(check_command_path(command, path));
  // "house" becomes "house.qmo", "house.obj" is refused, and "HOUSE.QMO" passes unchanged because
  // the extension is compared in lower case.
  if (const std::string extension = lower_extension(target); extension.empty()) {
    target += fmt::format(".{}", kNativeExtension);
  } else if (extension != kNativeExtension) {
    return invalid_params(command, fmt::format("Quillmere models are saved as .qmo (use File > Export for {})",
                                               path_display_name(target)));
  }
  // Asked before encoding, which draws a thumbnail and would be wasted work in a session that
  // cannot write.
  QM_TRY(require_file_output(session));

  const auto bytes = encode_model_file(session.model);
  if (!bytes) return fail(failed_error(bytes.error().message()));
  QM_TRY(write_file_output(session, target, *bytes));
  return WrittenFile{target, bytes->size()};
}

EngineResult<WrittenFile> save_to_path(Session& session, std::string_view command, std::string_view path) {
  const WrittenFile written = QM_TRY(write_model_file(session, command, path));
  session.modified = false;
  // Adopts the path that was written, not the argument, which may have lacked the extension or had
  // blanks around it.
  adopt_file(session, written.path);
  return written;
}

}  // namespace qm
