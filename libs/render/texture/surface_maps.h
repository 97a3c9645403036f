#pragma once

#include <cstdint>

#include "base/words.h"
#include "image/image.h"

namespace qm {

enum class SurfacePreset : std::uint8_t {
  Brushed,
  Tiles,
  Concrete,
  Wood,
  Rubber,
  Frosted,
  Water,
  Brick,
  Slate,
  Grass,
  Paving,
  Plaster,
  Gravel,
  Mulch,
  Decking,
  Soil
};

template <>
struct Words<SurfacePreset> {
  using enum SurfacePreset;
  static constexpr Word<SurfacePreset> table[]{
      {Brushed, "brushed"}, {Tiles, "tiles"},     {Concrete, "concrete"}, {Wood, "wood"},
      {Rubber, "rubber"},   {Frosted, "frosted"}, {Water, "water"},       {Brick, "brick"},
      {Slate, "slate"},     {Grass, "grass"},     {Paving, "paving"},     {Plaster, "plaster"},
      {Gravel, "gravel"},   {Mulch, "mulch"},     {Decking, "decking"},   {Soil, "soil"}};
};

struct SurfaceTexel {
  float height = 0;  ///< Mostly within 0..1.
  float roughness = 1;
};

/// The relief of a preset at a place in the unit square.
SurfaceTexel surface_texel(SurfacePreset preset, float u, float v);

struct SurfaceMaps {
  RgbaImage normal;     ///< In tangent space, green up.
  RgbaImage roughness;  ///< In green; the other channels are full.
};

/// The repeating maps of a library material, 8..1024 pixels square.
SurfaceMaps pattern_normal_image(SurfacePreset preset, std::uint32_t size);

}  // namespace qm
