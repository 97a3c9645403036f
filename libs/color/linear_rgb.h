#pragma once

#include <algorithm>
#include <cmath>

#include "color/color.h"

namespace qm {

/// Light, or a share of light, in linear RGB with sRGB primaries. Products are taken channel by channel.
struct LinearRgb {
  float r = 0, g = 0, b = 0;

  static constexpr LinearRgb grey(float level) { return {level, level, level}; }

  /// The colour with `f` applied to each channel.
  template <class F>
  constexpr LinearRgb map(F f) const {
    return {f(r), f(g), f(b)};
  }
  constexpr float min_channel() const { return std::min({r, g, b}); }
  constexpr float max_channel() const { return std::max({r, g, b}); }
  constexpr double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

  /// Every channel within `low`..`high`; one that is not finite counts as 0.
  LinearRgb clamped(float low, float high) const {
    return map([=](float c) { return std::clamp(std::isfinite(c) ? c : 0.0f, low, high); });
  }

  bool operator==(const LinearRgb&) const = default;

  friend constexpr LinearRgb operator+(LinearRgb a, LinearRgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
  friend constexpr LinearRgb operator-(LinearRgb a, LinearRgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
  friend constexpr LinearRgb operator*(LinearRgb a, LinearRgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
  friend constexpr LinearRgb operator*(LinearRgb c, float s) { return {c.r * s, c.g * s, c.b * s}; }
  friend constexpr LinearRgb operator/(LinearRgb c, float s) { return {c.r / s, c.g / s, c.b / s}; }
  constexpr LinearRgb& operator+=(LinearRgb other) { return *this = *this + other; }
};

/// The light of a colour's red, green and blue bytes.
LinearRgb decode_srgb_pixel(Rgba8 color);

/// The opaque pixel that shows `light`, clamped to 0..1; a non-finite channel gives 0.
Rgba8 encode_srgb_pixel(LinearRgb light);

}  // namespace qm
