#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// The most points that the lines or the arcs of one container hand over to the model: their indices are 32 bits.
inline constexpr std::uint64_t kMaxDxfLinePoints = 4'294'967'296;

/// Reads an ASCII DXF drawing: lines, arcs, faces and polylines, blocks as components and layers as tags. The
/// options' unit stands where the drawing names none; inches by default. `max_line_points` bounds each container's
/// line and arc points.
IoResult<ImportResult> read_dxf(ByteView bytes, const ImportOptions& options,
                                std::uint64_t max_line_points = kMaxDxfLinePoints);

}  // namespace qm
