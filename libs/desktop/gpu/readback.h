#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "desktop/gpu/fence.h"
#include "desktop/gpu/gl_object.h"
#include "desktop/gpu/texture.h"

namespace qm::desktop {

/// Where a read-back stands.
enum class ReadbackState : std::uint8_t { Waiting = 0, Ready = 1, Failed = 2 };

/// A copy of a texture into memory that the processor reads, which the GPU makes while the program goes on.
class GpuReadback {
 public:
  /// Starts copying level 0 of an RGBA8 texture: its rows packed, in the order the texture holds them.
  explicit GpuReadback(const GpuTexture& texture);

  /// Never waits: hands the driver what it was asked so far and says where the copy stands.
  ReadbackState poll();

  /// Once ready, the rows, `row_stride()` bytes apart.
  ByteView bytes() const { return bytes_; }
  std::size_t row_stride() const { return row_stride_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  GlObject buffer_;
  GpuFence fence_;
  ReadbackState state_ = ReadbackState::Waiting;
  std::uint32_t width_ = 0, height_ = 0;
  std::size_t row_stride_ = 0;
  Bytes bytes_;
};

}  // namespace qm::desktop
