#pragma once

#include "base/bytes.h"
#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// Reads an ASCII DXF drawing: lines, arcs, faces and polylines, blocks as components and layers as tags. The
/// options' unit stands where the drawing names none; inches by default.
IoResult<ImportResult> read_dxf(ByteView bytes, const ImportOptions& options);

}  // namespace qm
