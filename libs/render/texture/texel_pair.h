#pragma once

#include <algorithm>
#include <cstdint>

namespace qm {

/// The two texels that bilinear filtering reads along one axis, and how far it leans to the second.
struct TexelPair {
  std::uint32_t first, second;
  float fraction;
};

/// The texels around `position` (0..1) of an axis of `count` texels whose ends stretch on.
inline TexelPair clamped_texels(float position, std::uint32_t count) {
  const float beyond = position * static_cast<float>(count) + 0.5f;
  const auto second = static_cast<std::uint32_t>(beyond);
  return {std::max(second, 1u) - 1, std::min(second, count - 1), beyond - static_cast<float>(second)};
}

/// The same for an axis that repeats.
inline TexelPair repeating_texels(float position, std::uint32_t count) {
  const TexelPair pair = clamped_texels(position, count);
  return pair.first == pair.second ? TexelPair{count - 1, 0, pair.fraction} : pair;
}

}  // namespace qm
