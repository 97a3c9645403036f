#pragma once

#include <optional>
#include <string>
#include <utility>

#include "geom/vec.h"
#include "model/core/entity_records.h"
#include "model/core/material.h"
#include "model/view/units.h"

// Materials as exchange files see them. Files count texture coordinates in repeats of the image, the model in inches.
namespace qm {

/// The size in inches of a repeat for which nothing gives one.
inline constexpr Vec2 kDefaultRepeat{kInchesPerMeter, kInchesPerMeter};

/// The texture that an imported material gets for an image.
inline Texture imported_texture(std::string image) { return {std::move(image), kDefaultRepeat.x, kDefaultRepeat.y}; }

/// Whether the material has a texture that names an image and has a sound size.
bool has_usable_texture(const Material& material);

/// The size in inches of one repeat of the material's images; none when it has none.
std::optional<Vec2> texture_repeat(const Material& material);

/// Where `point` falls on the image, in repeats; v grows from the image's foot to its top.
inline Vec2 repeats_at(const UvMap& map, const Vec3& point, Vec2 repeat) {
  return {dot(point - map.origin, map.u) / repeat.x, dot(point - map.origin, map.v) / repeat.y};
}

/// Whether there is an emission to write.
bool emits_light(const Pbr& pbr);

}  // namespace qm
