#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "geom/aabb.h"
#include "io/import/reader.h"
#include "io/io_error.h"
#include "model/components/definitions.h"
#include "model/core/model.h"

// The way in for a file of any format. Nothing here touches the file system: `path` only chooses the format.
namespace qm {

/// Reads a file into a model of its own, which holds its texture images.
IoResult<ImportResult> import_file(ByteView bytes, std::string_view path, const FileAccess& access = no_companion_files,
                                   const ImportOptions& options = {});
/// The same for a file that is handed over, which a reader may let go of before the model is finished.
IoResult<ImportResult> import_file(Bytes&& file, std::string_view path, const FileAccess& access = no_companion_files,
                                   const ImportOptions& options = {});

/// Which point of an imported file becomes the origin of its definition.
enum class ImportOrigin { FileOrigin, BottomCenter };

struct InsertOptions {
  /// Of the new definition; when empty, "Component" or for a group "Import".
  std::string name{};
  DefinitionKind kind = DefinitionKind::Component;
  ImportOrigin origin = ImportOrigin::FileOrigin;
};

struct ImportSummary {
  std::vector<std::string> warnings{};
  /// Nothing places it yet.
  DefinitionId definition{};
  /// Of its geometry, in its own coordinates.
  Aabb bounds{};
  std::size_t materials_added = 0;
  std::size_t images_added = 0;
  TextureImages images{};
};

/// Reads a file into a new definition of `target`, which a failure leaves as it was.
IoResult<ImportSummary> insert_import_file(Model& target, ByteView bytes, std::string_view path,
                                           const FileAccess& access, const ImportOptions& options,
                                           const InsertOptions& insert);
/// The same for a file that is handed over and let go of once it is read.
IoResult<ImportSummary> insert_import_file(Model& target, Bytes&& file, std::string_view path, const FileAccess& access,
                                           const ImportOptions& options, const InsertOptions& insert);

}  // namespace qm
