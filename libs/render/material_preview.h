#pragma once

#include <cstdint>

#include "color/color.h"
#include "image/image.h"
#include "model/core/material.h"
#include "render/texture/decoded_texture.h"

namespace qm {

/// The swatch of a material: a sphere under studio light that fills a transparent square of 8..512 pixels.
/// `normal_map` may be null; the alpha of `colour` gives way to `opacity`.
RgbaImage material_sphere_preview(Rgba8 colour, const Pbr& pbr, const DecodedTexture* normal_map, std::uint32_t size,
                                  float opacity);

}  // namespace qm
