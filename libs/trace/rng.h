#pragma once

#include <cstdint>

// The random sequences of the path tracer: each pixel of each pass has its own, so that an image does not depend on
// the order in which its pixels are traced.
namespace qm {

constexpr std::uint64_t split_mix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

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
  const std::uint64_t z = split_mix64(pass);
  std::uint64_t h = split_mix64((pixel * 0x2545F4914F6CDD1Dull) ^ z);
  h = split_mix64(seed ^ h);
  return Pcg32(h, split_mix64(h ^ 0xDA3E39CB94B95BDBull));
}

}  // namespace qm
