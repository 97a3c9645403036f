#pragma once

#include <cstdint>

#include "base/function_ref.h"
#include "trace/integrator.h"

// One row of one pass: the work that the passes hand to their threads. It is built twice, for any processor of the
// family and for those of the x86-64-v3 level, which work out the same bits in fewer instructions; a render takes the
// one that the processor runs as it starts.
namespace qm {

struct TraceRender;

namespace trace_detail {

/// Takes the sample of pixel `x` of a row, the pixels in order from left to right.
using RowSamples = FunctionRef<void(std::uint32_t x, const PathOut& sample)>;

/// Traces row `y` of pass `pass` of `render`.
using RowTracer = void(const TraceRender& render, std::uint32_t pass, std::uint32_t y, RowSamples take);

/// The row on code made for any processor of the family.
void trace_row_any(const TraceRender& render, std::uint32_t pass, std::uint32_t y, RowSamples take);

/// The same on code made for the x86-64-v3 level, the same samples to the bit: built where the library is optimised
/// by g++ for x86-64.
void trace_row_wide(const TraceRender& render, std::uint32_t pass, std::uint32_t y, RowSamples take);

/// The one of them that this processor runs.
RowTracer* row_tracer_for_processor();

}  // namespace trace_detail
}  // namespace qm
