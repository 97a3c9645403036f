#pragma once

#include "base/bytes.h"
#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// Reads the faces and lines of a Wavefront OBJ file, with the materials and images that it names. Groups, normals and
/// free-form geometry are passed over.
IoResult<ImportResult> read_obj(ByteView bytes, const FileAccess& access, const ImportOptions& options);

}  // namespace qm
