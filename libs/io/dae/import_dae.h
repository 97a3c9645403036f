#pragma once

#include "base/bytes.h"
#include "dae/document.h"
#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// The most faces and edges that one import makes, copies of a placed geometry included.
inline constexpr std::uint64_t kMaxDaePrimitives = 20'000'000;

/// Reads a COLLADA text, its images through `access`: library nodes become components, scene nodes groups.
IoResult<ImportResult> read_dae_file(ByteView bytes, const FileAccess& access, const ImportOptions& options);
/// The same, letting go of the file once the document is read: that lowers the peak of a large import by its size.
IoResult<ImportResult> read_dae_file(Bytes&& file, const FileAccess& access, const ImportOptions& options);

/// The model of a document whose images already hold what could be fetched. The geometries' lists and the images go
/// as they are converted.
IoResult<ImportResult> convert_dae_document(DaeDocument document, const ImportOptions& options);

}  // namespace qm
