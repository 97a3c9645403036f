/*
 * Reduces a material to the little that a mesh needs to draw it: a colour, an image and a repeat
 * size, leaving out what is missing or unusable.
 */
#include "mesh/material_look.h"

#include <algorithm>
#include <cmath>

#include "model/core/materials.h"
#include "model/view/units.h"

namespace qm {
namespace {

/// Inches. Shading maps without a texture repeat once in a metre.
constexpr double kMapRepeat = kInchesPerMeter;

bool is_usable(const Texture& texture) {
  // NaN fails these comparisons, so a size that passes can be divided by.
  const auto in_range = [](double inches) { return inches >= 1e-6 && inches <= 1e9; };
  return !texture.image.empty() && in_range(texture.width) && in_range(texture.height);
}

}  // namespace

Rgba8 material_rgba(const Material& material) {
  // A NaN alpha counts as opaque.
  return material.color.with_alpha(std::isnan(material.alpha) ? 255 : channel_from_float(material.alpha));
}

MaterialLook material_look(const Materials& materials, MaterialId id) {
  const Material* material = material_by_id(materials, id);
  if (!material) return {};
  MaterialLook look{.color = material_rgba(*material)};
  if (material->texture && is_usable(*material->texture)) {
    look.image = material->texture->image;
    look.repeat = {material->texture->width, material->texture->height};
  } else if (std::ranges::any_of(kPbrMaps, [&](auto map) { return (material->pbr.*map).has_value(); })) {
    // Also reached when there is a texture but its image is empty or its size is out of range.
    look.repeat = {kMapRepeat, kMapRepeat};
  }
  return look;
}

}  // namespace qm
