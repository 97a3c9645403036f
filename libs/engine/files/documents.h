#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "engine/error.h"
#include "engine/session.h"
#include "io/io_error.h"

// A session's document and its file. `command` is the name in which bad paths are refused. What fails changes nothing.
namespace qm {

/// The extension of native files, without its dot.
inline constexpr std::string_view kNativeExtension = "qmo";

/// Why a command that would throw the document away was refused. `force` lets it go ahead.
inline constexpr std::string_view kUnsavedChanges =
    "there are unsaved changes: save them first, or pass `force`: true to discard them";

/// Makes `path`, which holds the document, its file and a recent one.
void adopt_file(Session& session, const std::string& path);

struct LoadedDocument {
  Model model;
  bool native = false;                  ///< It may be saved back to where it came from.
  std::vector<std::string> warnings{};  ///< What an importer had to leave out.
};

/// Reads a model file of any format that can be imported.
EngineResult<LoadedDocument> load_document(const Session& session, std::string_view command, const std::string& path);

/// Makes a file the session's document and gives the importer's warnings. Only a native file becomes the document's
/// file and a recent one.
EngineResult<std::vector<std::string>> open_document(Session& session, std::string_view command, std::string_view path);

/// The bytes of a native file, with a thumbnail of the model's view if one can be drawn.
IoResult<Bytes> encode_model_file(const Model& model);

struct WrittenFile {
  std::string path;
  std::size_t bytes = 0;
};

/// {"path", "bytes"}.
void to_json(Json& json, const WrittenFile& file);

/// Writes a copy of the document as a native file. A path without an extension gets ".qmo"; any other is refused.
EngineResult<WrittenFile> write_model_file(const Session& session, std::string_view command, std::string_view path);

/// The same, after which that file is the document's file and nothing is unsaved.
EngineResult<WrittenFile> save_to_path(Session& session, std::string_view command, std::string_view path);

}  // namespace qm
