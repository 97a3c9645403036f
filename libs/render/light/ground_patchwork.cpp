/*
 * Derives a tint for a ground point from hashed lattice cells alone, so a point gets the same tint
 * whatever the order of calls. Cell points shape the fields, and noise at two scales adds woods
 * and mottling.
 */
#include "render/light/ground_patchwork.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "geom/easing.h"
#include "render/texture/noise.h"

// The twin of ui/gpu/trace/trace_ground.glsl; a change here must be made there too.
namespace qm {
namespace {

/// A number in [0, 1) for a lattice cell, whose coordinates are whole numbers; `salt` tells the uses apart.
float cell_random(float i, float j, std::uint32_t salt) {
  // The step through a signed integer is needed because converting a negative float straight to
  // unsigned is undefined.
  const auto bits = [](float whole) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(whole)); };
  std::uint32_t h = (bits(i) * 0x8da6b343u) ^ (bits(j) * 0xd8163841u) ^ salt;
  h = (h ^ (h >> 15)) * 0x2c1b3c6du;
  h = (h ^ (h >> 12)) * 0x297a2d39u;
  // Both parts fit in 24 bits, which a float holds exactly, so the result stays below 1 and the
  // crop index below stays in range.
  return static_cast<float>((h >> 8) ^ (h >> 23)) * 0x1p-24f;
}

float smooth_noise(float x, float y, std::uint32_t salt) {
  const auto fade = [](float t) { return t * t * t * (t * (6 * t - 15) + 10); };
  const float i = std::floor(x);
  const float j = std::floor(y);
  const auto along = [&](float row) {
    return mix(cell_random(i, row, salt), cell_random(i + 1, row, salt), fade(x - i));
  };
  return mix(along(j), along(j + 1), fade(y - j));
}

LinearRgb field_tint(float x, float y) {
  const NearestCells fields = nearest_cells(x / kFieldSize + 0.37f, y / kFieldSize + 0.41f, [](float i, float j) {
    return Vec2f{i + 0.1f + 0.8f * cell_random(i, j, 0xf7857f9b), j + 0.1f + 0.8f * cell_random(i, j, 0xc2a032ba)};
  });
  const float crop = cell_random(fields.cell.x, fields.cell.y, 0x8dbae5d9);
  const float to_border = (fields.second - fields.first) * 0.5f * kFieldSize;
  // The border tint has a strength of 0.7 up to 1.5 and fades out by 6.
  const auto border = static_cast<float>((1 - smoothstep((to_border - 1.5) / 4.5)) * 0.7);
  return mix(kFieldCrops[static_cast<std::size_t>(crop * kFieldCrops.size())], kFieldBorder, border);
}

}  // namespace

LinearRgb ground_patchwork_tint(float x, float y) {
  // The test is negated so that NaN also takes this exit.
  if (!(std::abs(x) <= kFarthestGround && std::abs(y) <= kFarthestGround)) return LinearRgb::grey(1);
  const float region = smooth_noise(x / 900, y / 900, 0x6150195d);
  const float mottle = smooth_noise(x / 40, y / 40, 0xba25b255);
  // The edges run downwards: woods start below a region value of 0.38 and are complete at 0.28.
  const auto wooded = static_cast<float>(smoothstep((region - 0.38) / (0.28 - 0.38)));
  const float warmth = (region - 0.5f) * 0.25f;
  const LinearRgb tint = mix(field_tint(x, y), kWoodland, wooded) * (1 + (mottle - 0.5f) * 0.12f);
  return (tint * LinearRgb{1 + warmth, 1, 1 - 0.5f * warmth}).clamped(0.5f, 1.6f);
}

}  // namespace qm
