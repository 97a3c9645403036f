#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/result.h"
#include "desktop/gpu/compute_limits.h"
#include "image/image.h"

namespace qm::ui {

/// Whether the device can run the tracer's compute shaders, or why not.
Result<void> gpu_trace_support_check(const desktop::ComputeLimits& limits);

/// The rows of a read-back, `stride` bytes apart, packed into an RGBA8 image; none when the bytes run short or the
/// size is no image's.
std::optional<RgbaImage> pack_readback_rows(ByteView bytes, std::uint32_t width, std::uint32_t height,
                                            std::size_t stride);

}  // namespace qm::ui
