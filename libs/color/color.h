#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qm {

/// An sRGB colour with straight (not premultiplied) alpha. `Rgba8{r, g, b}` is opaque.
struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  constexpr Rgba8 with_alpha(std::uint8_t alpha) const { return {r, g, b, alpha}; }

  /// The four channels in one word, red in its lowest byte and alpha in its highest.
  constexpr std::uint32_t packed() const {
    return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16 | std::uint32_t{a} << 24;
  }

  static constexpr Rgba8 from_packed(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
  }

  /// The opaque colour written 0xRRGGBB.
  static constexpr Rgba8 from_rgb(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
  }

  bool operator==(const Rgba8&) const = default;
};

/// Red, green, blue and alpha, each from 0 to 1.
using RgbaF = std::array<float, 4>;

/// Reads "#rgb", "#rrggbb" or "#rrggbbaa"; the "#" is optional and white space around it is ignored. The error is the
/// text's first 32 characters, for the caller to quote.
Result<Rgba8, std::string> parse_hex_colour(std::string_view text);

/// "#rrggbb", or "#rrggbbaa" when the colour is not opaque.
std::string hex_colour_text(Rgba8 colour);

/// The colour a fraction `t` of the way from `a` to `b`; `t` is held within [0, 1] and NaN gives `a`.
Rgba8 lerp_rgba8(Rgba8 a, Rgba8 b, float t);

/// The byte nearest to 255 times `value`, which is held within [0, 1]; NaN gives 0.
constexpr std::uint8_t channel_from_float(float value) {
  const float scaled = (value > 0 ? (value < 1 ? value : 1) : 0) * 255;
  return static_cast<std::uint8_t>(static_cast<double>(scaled) + 0.5);
}

constexpr Rgba8 rgba8_from_floats(const RgbaF& c) {
  return {channel_from_float(c[0]), channel_from_float(c[1]), channel_from_float(c[2]), channel_from_float(c[3])};
}

constexpr RgbaF rgba8_to_floats(Rgba8 c) { return {c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F}; }

/// The sRGB transfer function and its inverse, on channels from 0 to 1.
float srgb_to_linear(float encoded);
float linear_to_srgb(float linear);

}  // namespace qm
