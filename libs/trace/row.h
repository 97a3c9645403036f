#pragma once

#include <cstdint>

#include "trace/integrator.h"

// One row of one pass: the work that the passes hand to their threads. It is built twice, for any processor of the
// family and for those of the x86-64-v3 level, which work it out in fewer instructions, its shading with fused
// multiply-adds that may move a sample's last bits; a render takes the one that the processor runs as it starts.
namespace qm {

struct PixelAccumulator;
struct TraceRender;

namespace trace_detail {

/// Where a row's samples go, one for each pixel from the left: added into the image's sums of the row, or, for a row
/// traced ahead of its pass, kept as they are until the passes before it have ended. Exactly one of the two is set.
struct RowTarget {
  PixelAccumulator* sums = nullptr;
  PathOut* samples = nullptr;
};

/// Traces row `y` of pass `pass` of `render` into `to`.
using RowTracer = void(const TraceRender& render, std::uint32_t pass, std::uint32_t y, RowTarget to);

/// The row on code made for any processor of the family.
void trace_row_any(const TraceRender& render, std::uint32_t pass, std::uint32_t y, RowTarget to);

/// The same on code made for the x86-64-v3 level, whose fused multiply-adds may move a sample's last bits, or send its
/// path another way where a draw lies on the edge of a choice: built where the library is optimised by g++ for x86-64.
void trace_row_wide(const TraceRender& render, std::uint32_t pass, std::uint32_t y, RowTarget to);

/// The one of them that this processor runs.
RowTracer* row_tracer_for_processor();

}  // namespace trace_detail
}  // namespace qm
