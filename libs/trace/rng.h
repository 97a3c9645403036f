#pragma once

#include <cstdint>

#include "base/hash.h"

// The random sequences of the path tracer: each pixel of each pass has its own, so that an image does not depend on
// the order in which its pixels are traced.
namespace qm {

/// The 64-bit-state generator with the XSH-RR output.
class Pcg32 {
 public:
  constexpr Pcg32(std::uint64_t seed, std::uint64_t sequence) : increment_(2 * sequence + 1) {
    next_u32();
    state_ += seed;
    next_u32();
  }

  constexpr std::uint32_t next_u32() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + increment_;
    const auto shifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<std::uint32_t>(old >> 59);
    return (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
  }

  /// Uniform in [0, 1), on a grid of 2^-24.
  constexpr float uniform() { return static_cast<float>(next_u32() >> 8) * 0x1p-24f; }

 private:
  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 1;
};

/// The sequence of one pixel in one pass.
constexpr Pcg32 pixel_sequence(std::uint64_t seed, std::uint32_t pass, std::uint64_t pixel) {
  const std::uint64_t z = splitmix64(pass);
  std::uint64_t h = splitmix64((pixel * 0x2545F4914F6CDD1Dull) ^ z);
  h = splitmix64(seed ^ h);
  return Pcg32(h, splitmix64(h ^ 0xDA3E39CB94B95BDBull));
}

}  // namespace qm
