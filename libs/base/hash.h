#pragma once

#include <cstdint>
#include <string_view>

// The hashes whose values are part of what the product makes: the same input gives the same number in every build,
// so that seeded shapes, scatters and samples come out the same.
namespace qm {

/// 64-bit FNV-1a of the bytes.
constexpr std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3;
  }
  return hash;
}

/// SplitMix64's mixing of an advanced state into its output.
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

/// The output of the SplitMix64 generator for the state `x`: `x` advanced once, then mixed.
constexpr std::uint64_t splitmix64(std::uint64_t x) { return splitmix64_mix(x + 0x9e3779b97f4a7c15); }

}  // namespace qm
