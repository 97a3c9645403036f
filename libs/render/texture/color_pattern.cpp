/*
 * Draws a square texture pixel by pixel from two colours. The entry point settles the side,
 * describes each pixel as a Spot and hands it to the function of the chosen pattern. That function
 * asks the shared layouts or the noise where the pixel falls, then tints the base or the accent
 * accordingly. Nothing is kept between pixels, so each colour depends on its Spot alone.
 */
#include "render/texture/color_pattern.h"

#include <algorithm>

#include "base/check.h"
#include "render/pixel.h"
#include "render/texture/noise.h"
#include "render/texture/pattern_layout.h"

namespace qm {
namespace {

/// One pixel of a pattern in the making.
struct Spot {
  std::uint32_t x, y;
  // Position as a fraction of the side, from 0 up to but not including 1: pixel 32 of 64 is at
  // 0.5.
  float u, v;
  Rgba8 base, accent;

  // The weights add up to 1, so the sum stays in 0..1, and whole cell counts let it repeat at the
  // edges.
  float noise() const { return 0.5f * tile_noise(u, v, 32, 7) + 0.5f * tile_noise(u, v, 64, 3); }
  /// The noise about zero, `range` from its least to its most.
  float mottle(float range) const { return (noise() - 0.5f) * range; }
  Rgba8 accented(float amount) const { return tinted(base, accent, amount); }
};

Rgba8 darkened(Rgba8 colour, float amount) { return tinted(colour, kOpaqueBlack, amount); }
Rgba8 lightened(Rgba8 colour, float amount) { return tinted(colour, kOpaqueWhite, amount); }

Rgba8 checker(const Spot& s) {
  // Eight squares a side, coloured by the parity of column plus row. Eight is even, so the colours
  // still alternate across the seam.
  return (lattice_index(8 * s.u, 2) + lattice_index(8 * s.v, 2)) % 2 == 0 ? s.base : s.accent;
}

Rgba8 brick(const Spot& s) {
  const CoursePlace at = brick_place(s.u, s.v);
  if (at.x < 0.03f || at.x > 0.97f || at.y < 0.06f || at.y > 0.94f) return s.accent;
  // The random number is keyed by the brick, not the pixel, so a whole brick shares one shade.
  return darkened(s.base, s.mottle(0.15f) + 0.18f * lattice_random(at.column, at.row, 11));
}

Rgba8 wood(const Spot& s) {
  const WoodGrain grain = wood_grain(s.u, s.v);
  // Each noise period equals the factor on its coordinate, 2 and 4, which is what makes the grain
  // meet itself at the edges.
  return s.accented(0.55f * grain.ring + 0.3f * grain.fine + 0.15f * value_noise(2 * s.u, 4 * s.v, 2, 4, 23));
}

Rgba8 tiles(const Spot& s) {
  const CoursePlace at = tile_place(s.u, s.v);
  if (std::min(at.x, at.y) < 0.025f || std::max(at.x, at.y) > 0.975f) return s.accent;
  return lightened(s.base, s.mottle(0.12f));
}

Rgba8 slate(const Spot& s) {
  const auto at = slate_place(s.u, s.v);
  if (!at) return darkened(s.accent, 0.5f);
  const float overlap_shadow = at->y > 0.92f ? 0.25f : 0;
  return darkened(s.base, s.mottle(0.12f) + 0.25f * slate_random(*at) + overlap_shadow);
}

Rgba8 grass(const Spot& s) {
  return s.accented(0.4f * tile_noise(s.u, s.v, 6, 53) + 0.8f * grass_blades(s.u, s.v) - 0.1f);
}

Rgba8 paving(const Spot& s) {
  const CoursePlace at = paving_place(s.u, s.v);
  if (paving_joint_distance(at) < 0.03f) return s.accent;
  // The remainders make stones two columns or three rows apart share a shade: column 3, row 4
  // matches column 1, row 1.
  return darkened(s.base, s.mottle(0.2f) + 0.2f * lattice_random(at.column % 2, at.row % 3, 71) + 0.05f);
}

Rgba8 gravel(const Spot& s) {
  const CellularNoise stone = gravel_stones(s.u, s.v);
  // The two nearest stones are almost equally far only along the border between them, so distances
  // of 0.40 and 0.45 fall in the gap.
  if (stone.f2 - stone.f1 < 0.08f) return darkened(s.base, 0.55f);
  // The highlight is 0.18 at a stone's feature point and fades to nothing at a distance of 0.72.
  return lightened(s.accented(stone.cell_value), s.mottle(0.08f) + std::max(0.0f, 0.18f - 0.25f * stone.f1));
}

Rgba8 mulch(const Spot& s) {
  const CellularNoise chip = mulch_chips(s.u, s.v);
  if (chip.f2 - chip.f1 < 0.06f) return darkened(s.base, 0.6f);
  return darkened(s.accented(0.8f * chip.cell_value), 0.1f * chip.f1 + 0.25f * mulch_streaks(s.u, s.v));
}

Rgba8 decking(const Spot& s) {
  const auto board = decking_place(s.u, s.v);
  if (!board) return darkened(s.accent, 0.6f);
  return tinted(s.accented(0.25f * board->random), s.accent, 0.45f * board->grain.ring + 0.25f * board->grain.fine);
}

Rgba8 soil(const Spot& s) {
  const CellularNoise crumb = soil_crumbs(s.u, s.v);
  // Keyed by pixel rather than by u and v, so a speck is one pixel at any size; about 7 in 100
  // pixels get one.
  const float speck = lattice_random(s.x, s.y, 163) > 0.93f ? 0.3f : 0;
  return s.accented(0.2f * crumb.f1 + 0.35f * soil_grit(s.u, s.v) + 0.45f * crumb.cell_value + speck);
}

Rgba8 pattern_pixel(ColorPattern pattern, const Spot& spot) {
  switch (pattern) {
    case ColorPattern::Checker: return checker(spot);
    case ColorPattern::Brick: return brick(spot);
    case ColorPattern::Wood: return wood(spot);
    case ColorPattern::Tiles: return tiles(spot);
    case ColorPattern::Noise: return spot.accented(spot.noise());
    case ColorPattern::Slate: return slate(spot);
    case ColorPattern::Grass: return grass(spot);
    case ColorPattern::Paving: return paving(spot);
    case ColorPattern::Gravel: return gravel(spot);
    case ColorPattern::Mulch: return mulch(spot);
    case ColorPattern::Decking: return decking(spot);
    case ColorPattern::Soil: return soil(spot);
  }
  // Every case returns, so a new pattern without a case of its own would end up here.
  QM_UNREACHABLE();
}

}  // namespace

RgbaImage pattern_color_image(ColorPattern pattern, std::uint32_t size, Rgba8 base, Rgba8 accent) {
  const std::uint32_t side = pattern_side(size);
  const auto place = [side](std::uint32_t pixel) { return static_cast<float>(pixel) / static_cast<float>(side); };
  return paint_pattern(side, [&](std::uint32_t x, std::uint32_t y) {
    return pattern_pixel(pattern, {x, y, place(x), place(y), base, accent}).with_alpha(255);
  });
}

}  // namespace qm
