#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "color/color.h"
#include "model/core/ids.h"
#include "model/core/named_map.h"
#include "model/core/shared.h"
#include "model/core/shared_map.h"

namespace qm {

/// An image that repeats over a face.
struct Texture {
  std::string image;  ///< Its name among the model's texture images.
  double width = 0;   ///< Of one repeat, in inches.
  double height = 0;
  std::uint32_t pixel_width = 0;  ///< 0 when not known.
  std::uint32_t pixel_height = 0;
  bool operator==(const Texture&) const = default;
};

/// Physically based shading. The maps are names of texture images.
struct Pbr {
  float metallic = 0;
  float roughness = 0.5f;
  Rgba8 emission{0, 0, 0, 255};
  float emission_strength = 0;
  float transmission = 0;
  float ior = 1.5f;
  std::optional<std::string> metallic_roughness_map{};  ///< Roughness in green, metalness in blue.
  std::optional<std::string> normal_map{};              ///< In tangent space, green up.
  float normal_scale = 1;
  std::optional<std::string> occlusion_map{};  ///< In red.
  std::optional<std::string> emission_map{};
  bool operator==(const Pbr&) const = default;
};

/// A named surface appearance.
struct Material {
  std::string name;
  Rgba8 color{255, 255, 255, 255};  ///< Always opaque: see `alpha`.
  float alpha = 1;
  std::optional<Texture> texture{};
  Pbr pbr{};
  bool operator==(const Material&) const = default;
};

/// The materials of a model. Operations are in materials.h.
struct Materials {
  NamedMap<MaterialId, Material> materials;
  std::uint64_t next = 0;  ///< The last id handed out.
  bool operator==(const Materials&) const = default;
};

/// An encoded image file (PNG, JPEG, ...), shared by all who use it.
using ImageBytes = Shared<Bytes>;

/// Image files by name. Operations are in texture_images.h.
using TextureImages = SharedMap<std::string, ImageBytes>;

}  // namespace qm
