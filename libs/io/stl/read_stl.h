#pragma once

#include "base/bytes.h"
#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// Reads an STL file. It is binary when its size fits its triangle count, even if it begins with "solid".
IoResult<ImportResult> read_stl(ByteView bytes, const ImportOptions& options);
/// The same, letting go of the file once its triangles are welded, before the faces are built: that lowers the peak
/// of a large import by the size of the file.
IoResult<ImportResult> read_stl(Bytes&& file, const ImportOptions& options);

}  // namespace qm
