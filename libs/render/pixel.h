#pragma once

#include <cstddef>
#include <cstring>

#include "color/color.h"
#include "image/image.h"

// The pixels of an image as colours.

namespace qm {

inline constexpr Rgba8 kOpaqueBlack{0, 0, 0};
inline constexpr Rgba8 kOpaqueWhite{255, 255, 255};

inline Rgba8 pixel_at(const RgbaImage& image, std::size_t x, std::size_t y) {
  const std::uint8_t* bytes = image.at(x, y);
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

inline void set_pixel(RgbaImage& image, std::size_t x, std::size_t y, Rgba8 colour) {
  static_assert(sizeof colour == 4);
  std::memcpy(image.at(x, y), &colour, sizeof colour);
}

/// `colour` moved a fraction of the way to `tint`, with its own alpha.
inline Rgba8 tinted(Rgba8 colour, Rgba8 tint, float fraction) {
  return lerp_rgba8(colour, tint, fraction).with_alpha(colour.a);
}

}  // namespace qm
