#pragma once

#include "base/bytes.h"
#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// Reads the meshes and materials of a 3DS file, its images through `access`. Several objects each become a group;
/// the numbers are in the options' unit, inches by default.
IoResult<ImportResult> read_3ds(ByteView bytes, const FileAccess& access, const ImportOptions& options);

}  // namespace qm
