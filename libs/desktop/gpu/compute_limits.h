#pragma once

#include <array>
#include <cstdint>

namespace qm::desktop {

/// What the device allows a compute shader.
struct ComputeLimits {
  bool compute = false;                 ///< It runs compute shaders at all.
  std::uint32_t storage_blocks = 0;     ///< Of the compute stage.
  std::uint32_t image_units = 0;        ///< Of the compute stage.
  std::uint64_t max_storage_block = 0;  ///< Bytes; also the largest buffer the device lends a shader.
  std::uint32_t invocations = 0;        ///< Of one work group.
  std::array<std::uint32_t, 3> group_size{};
  std::uint32_t max_texel_buffer = 0;  ///< Texels of a buffer texture.
  bool operator==(const ComputeLimits&) const = default;
};

/// The limits of the current context.
ComputeLimits read_compute_limits();

}  // namespace qm::desktop
