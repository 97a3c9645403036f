/*
 * Converts colours between hex text, bytes and floats, blends them, and applies the sRGB curve in
 * both directions.
 */
#include "color/color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "base/text.h"

namespace qm {
namespace {

constexpr std::size_t kQuotedCharacters = 32;

std::optional<Rgba8> colour_from_digits(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value, 16);
  // `from_chars` takes no sign, blank or "0x" for an unsigned value. Text with a rest that is not
  // hex stops early, which the comparison with the end catches.
  if (error != std::errc{} || end != digits.end()) return std::nullopt;
  switch (digits.size()) {
    // Spreads the digits over three bytes and doubles each: 0xabc becomes 0x0a0b0c, and times 0x11
    // that is 0xaabbcc.
    case 3: return Rgba8::from_rgb(((value & 0xf00) << 8 | (value & 0x0f0) << 4 | (value & 0x00f)) * 0x11);
    case 6: return Rgba8::from_rgb(value);
    // 0xf2345678 splits into the colour 0xf23456 and, from the low byte, the alpha 0x78.
    case 8: return Rgba8::from_rgb(value >> 8).with_alpha(static_cast<std::uint8_t>(value));
    default: return std::nullopt;
  }
}

}  // namespace

Result<Rgba8, std::string> parse_hex_colour(std::string_view text) {
  std::string_view digits = trim(text);
  while (digits.starts_with('#')) digits.remove_prefix(1);
  return ok_or(colour_from_digits(digits), std::string(first_chars(text, kQuotedCharacters)));
}

std::string hex_colour_text(Rgba8 colour) {
  const std::string opaque = fmt::format("#{:02x}{:02x}{:02x}", colour.r, colour.g, colour.b);
  return colour.a == 255 ? opaque : fmt::format("{}{:02x}", opaque, colour.a);
}

Rgba8 lerp_rgba8(Rgba8 a, Rgba8 b, float t) {
  // NaN fails the comparison and so becomes 0.
  const float share = t > 0 ? std::min(t, 1.0F) : 0;
  const auto blend = [share](float from, float to) {
    return static_cast<std::uint8_t>(std::round(from + share * (to - from)));
  };
  return {blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b), blend(a.a, b.a)};
}

float srgb_to_linear(float encoded) {
  // The straight piece also takes negative input, so `pow` gets no negative base.
  return encoded <= 0.04045F ? encoded / 12.92F : std::pow((encoded + 0.055F) / 1.055F, 2.4F);
}

float linear_to_srgb(float linear) {
  return linear <= 0.0031308F ? linear * 12.92F : 1.055F * std::pow(linear, 1 / 2.4F) - 0.055F;
}

}  // namespace qm
