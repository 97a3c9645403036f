/*
 * Judges what a material has to offer an exchange file: a usable texture, the size of a repeat, an
 * emission.
 */
#include "io/file_material.h"

#include <algorithm>

#include "model/core/materials.h"

namespace qm {

bool has_usable_texture(const Material& material) {
  // NaN fails both comparisons. The lower bound also keeps zero out of divisions by a repeat.
  const auto is_sound = [](double size) { return size >= 1e-6 && size <= 1e9; };
  const std::optional<Texture>& texture = material.texture;
  return texture && !texture->image.empty() && is_sound(texture->width) && is_sound(texture->height);
}

std::optional<Vec2> texture_repeat(const Material& material) {
  if (has_usable_texture(material)) return Vec2{material.texture->width, material.texture->height};
  // A map alone says nothing of its size, hence the default.
  if (std::ranges::any_of(kPbrMaps, [&](auto map) { return (material.pbr.*map).has_value(); })) return kDefaultRepeat;
  return std::nullopt;
}

bool emits_light(const Pbr& pbr) {
  return pbr.emission_strength > 0 && (pbr.emission.with_alpha(255) != Rgba8{} || pbr.emission_map);
}

}  // namespace qm
