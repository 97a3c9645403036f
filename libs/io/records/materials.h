/*
 * Gives materials their keys and says which of them a file must have. A `Materials` holds the
 * materials and its `next` value, and each material may carry a texture and a set of `Pbr` values.
 * The basic look is required, while the finer settings fall back to defaults.
 */
#pragma once

#include "io/records/geometry.h"
#include "io/records/ids.h"
#include "json/record.h"
#include "model/core/material.h"

// The JSON forms of materials.
namespace qm::json {

// The image and its width and height must be given. The pixel sizes are defaulted, so a texture
// without them still reads.
template <>
struct Record<Texture> {
  static constexpr std::string_view name = "Texture";
  static constexpr std::tuple fields{
      required("image", &Texture::image),
      required("width", &Texture::width),
      required("height", &Texture::height),
      defaulted("pixel_width", &Texture::pixel_width),
      defaulted("pixel_height", &Texture::pixel_height),
  };
};

// Every key is defaulted, so an object with only `roughness` set leaves the other ten fields at
// their defaults.
template <>
struct Record<Pbr> {
  static constexpr std::string_view name = "Pbr";
  static constexpr std::tuple fields{
      defaulted("metallic", &Pbr::metallic),
      defaulted("roughness", &Pbr::roughness),
      defaulted("emission", &Pbr::emission),
      defaulted("emission_strength", &Pbr::emission_strength),
      defaulted("transmission", &Pbr::transmission),
      defaulted("ior", &Pbr::ior),
      defaulted("metallic_roughness_map", &Pbr::metallic_roughness_map),
      defaulted("normal_map", &Pbr::normal_map),
      defaulted("normal_scale", &Pbr::normal_scale),
      defaulted("occlusion_map", &Pbr::occlusion_map),
      defaulted("emission_map", &Pbr::emission_map),
  };
};

template <>
struct Record<Material> {
  static constexpr std::string_view name = "Material";
  static constexpr std::tuple fields{
      required("name", &Material::name),       required("color", &Material::color), required("alpha", &Material::alpha),
      nullable("texture", &Material::texture), defaulted("pbr", &Material::pbr),
  };
};

// Both keys are required: `next` is read from the file and not worked out from the materials.
template <>
struct Record<Materials> {
  static constexpr std::string_view name = "Materials";
  static constexpr std::tuple fields{
      required("materials", &Materials::materials),
      required("next", &Materials::next),
  };
};

}  // namespace qm::json
