/*
 * Names the colour patterns, ties each to its word, and declares the function that draws them.
 */
#pragma once

#include <cstdint>

#include "base/words.h"
#include "color/color.h"
#include "image/image.h"

namespace qm {

enum class ColorPattern : std::uint8_t {
  Checker,
  Brick,
  Wood,
  Tiles,
  Noise,
  Slate,
  Grass,
  Paving,
  Gravel,
  Mulch,
  Decking,
  Soil
};

template <>
struct Words<ColorPattern> {
  using enum ColorPattern;
  // Code that loops over the patterns, as the tests do, walks this table, so a new enumerator
  // needs an entry here as well as a case in `pattern_pixel`.
  static constexpr Word<ColorPattern> table[]{{Checker, "checker"}, {Brick, "brick"},     {Wood, "wood"},
                                              {Tiles, "tiles"},     {Noise, "noise"},     {Slate, "slate"},
                                              {Grass, "grass"},     {Paving, "paving"},   {Gravel, "gravel"},
                                              {Mulch, "mulch"},     {Decking, "decking"}, {Soil, "soil"}};
};

/// The repeating, opaque texture of a library material, 8..1024 pixels square. Joints take the `accent` colour.
RgbaImage pattern_color_image(ColorPattern pattern, std::uint32_t size, Rgba8 base, Rgba8 accent);

}  // namespace qm
