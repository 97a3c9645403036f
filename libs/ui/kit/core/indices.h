#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace qm::ui::kit {

/// Writes `from`, each raised by `first`, to `to`. The caller keeps every sum below 2^16, so that four are counted at a
/// time without a carry from one into the next.
inline void offset_indices(std::span<const std::uint16_t> from, std::uint16_t* to, std::uint32_t first) {
  const std::uint64_t four_firsts = first * 0x0001'0001'0001'0001ULL;
  std::size_t i = 0;
  for (; i + 4 <= from.size(); i += 4) {
    std::uint64_t four = 0;
    std::memcpy(&four, from.data() + i, sizeof four);
    four += four_firsts;
    std::memcpy(to + i, &four, sizeof four);
  }
  for (; i < from.size(); ++i) to[i] = static_cast<std::uint16_t>(from[i] + first);
}

}  // namespace qm::ui::kit
