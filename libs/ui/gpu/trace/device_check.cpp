/*
 * Judges whether a device's compute limits suffice for the path tracer, and turns the padded rows
 * of a device read-back into a tightly packed image. Both functions work only on the values they
 * are given and share no state.
 */
#include "ui/gpu/trace/device_check.h"

#include <string>

namespace qm::ui {
namespace {

constexpr std::uint32_t kStorageBuffers = 6, kStorageImages = 1, kInvocations = 64, kGroupSide = 8;
constexpr std::uint64_t kStorageBlock = 16'777'216;
constexpr std::uint32_t kMaxSide = 16'384;
constexpr std::uint64_t kMaxPixels = 67'108'864;

}  // namespace

Result<void> gpu_trace_support_check(const desktop::ComputeLimits& limits) {
  if (!limits.compute) return fail(std::string("this graphics device has no compute shaders"));
  if (limits.storage_blocks < kStorageBuffers || limits.image_units < kStorageImages ||
      limits.max_storage_block < kStorageBlock || limits.invocations < kInvocations ||
      limits.group_size[0] < kGroupSide || limits.group_size[1] < kGroupSide) {
    return fail(std::string("this graphics device's compute limits are too low for the path tracer"));
  }
  return {};
}

std::optional<RgbaImage> pack_readback_rows(ByteView bytes, std::uint32_t width, std::uint32_t height,
                                            std::size_t stride) {
  // The product is taken in 64 bits and has its own cap: 16384×16384 passes the side tests but
  // holds 268,435,456 pixels, four times the limit.
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || std::uint64_t{width} * height > kMaxPixels) {
    return std::nullopt;
  }
  const std::size_t row_bytes = std::size_t{4} * width;
  RgbaImage image{width, height, {}};
  image.pixels.reserve(row_bytes * height);
  for (std::size_t row = 0; row < height; ++row) {
    const std::size_t start = row * stride;
    // A quotient other than the row shows that row * stride wrapped around.
    if (stride != 0 && start / stride != row) return std::nullopt;
    // Testing start first keeps the subtraction from wrapping. The last row needs only its own 4 *
    // width bytes, not a whole stride.
    if (start > bytes.size() || bytes.size() - start < row_bytes) return std::nullopt;
    image.pixels.insert(image.pixels.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + row_bytes));
  }
  return image;
}

}  // namespace qm::ui
