/*
 * Turns the model's materials into glTF records, and their images into textures, on request.
 * `index_of` looks in `materials_` first and otherwise has `material_record` build the record,
 * which gathers the base colour, maps, emission and extensions. Images go through
 * `refer_to_image`, which adds a texture once for each image name, so materials can share it.
 * `repeat_of` makes no output: it tells the mesh writer beforehand whether texture coordinates are
 * needed.
 */
#include "io/gltf/write_materials.h"

#include <cmath>

#include "image/format.h"
#include "io/file_material.h"
#include "model/core/finite_clamp.h"
#include "model/core/materials.h"
#include "model/core/texture_images.h"

namespace qm {
namespace {

/// A factor this near its default needs no extension.
constexpr float kFactorTolerance = 1e-6f;

/// In double precision, where `srgb_to_linear` has single: every digit is written.
Json linear_channels(Rgba8 colour) {
  // The sRGB curve is linear near black and a power above: an encoded 0.5 becomes about 0.214.
  const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const RgbaF encoded = rgba8_to_floats(colour);
  return Json::array({linear(encoded[0]), linear(encoded[1]), linear(encoded[2])});
}

}  // namespace

std::size_t GltfMaterials::index_of(MaterialKey key) {
  if (const auto known = materials_.find(key); known != materials_.end()) return known->second;
  const Material plain{.name = "Default", .color = {250, 248, 240}, .pbr = {.roughness = 1}};
  // The result is kept under the key asked for, so no material and each id that the model lacks
  // get a default record of their own.
  return materials_[key] = output_.add("materials", material_record(find(key) ? *find(key) : plain));
}

std::optional<Vec2> GltfMaterials::repeat_of(MaterialKey key) const {
  const Material* material = find(key);
  if (!material) return std::nullopt;
  bool has_image = false;
  // One image that can be written is enough, whichever map it serves.
  for_each_image_name(*material, [&](const std::string& image) { has_image = has_image || media_type_of(image); });
  if (!has_image) return std::nullopt;
  return texture_repeat(*material).value_or(kDefaultRepeat);
}

const Material* GltfMaterials::find(MaterialKey key) const {
  return key ? material_by_id(model_.materials, *key) : nullptr;
}

std::optional<std::string_view> GltfMaterials::media_type_of(const std::string& image) const {
  const ImageBytes* file = texture_image_by_name(model_, image);
  // The format is told from the bytes, so a misleading file name does no harm.
  const std::optional<ImageFormat> format = file ? detect_image_format(**file) : std::nullopt;
  if (format == ImageFormat::Png) return "image/png";
  if (format == ImageFormat::Jpeg) return "image/jpeg";
  return std::nullopt;
}

bool GltfMaterials::refer_to_image(Json& holder, const char* key, const std::optional<std::string>& image) {
  const std::optional<std::string_view> media_type = image ? media_type_of(*image) : std::nullopt;
  if (!media_type) return false;
  const auto [texture, is_new] = textures_.try_emplace(*image);
  // The image is known to exist here, because `media_type_of` has found it and returned a type.
  if (is_new) texture->second = output_.add_texture(*image, *media_type, **texture_image_by_name(model_, *image));
  holder[key] = {{"index", texture->second}, {"texCoord", 0}};
  return true;
}

Json GltfMaterials::base_record(const Material& material, const Pbr& pbr, double alpha) {
  Json base{{"metallicFactor", pbr.metallic}, {"roughnessFactor", pbr.roughness}};
  const bool is_textured =
      has_usable_texture(material) && refer_to_image(base, "baseColorTexture", material.texture->image);
  // glTF multiplies the texture by this factor, so a textured material gets white and its plain
  // colour is not written. Either way the array has three channels, and alpha is appended as the
  // fourth.
  Json& factor = base["baseColorFactor"] = is_textured ? Json::array({1.0, 1.0, 1.0}) : linear_channels(material.color);
  factor.push_back(alpha);
  refer_to_image(base, "metallicRoughnessTexture", pbr.metallic_roughness_map);
  return base;
}

void GltfMaterials::add_extension(Json& record, const std::string& name, const char* key, float value) {
  record["extensions"][name][key] = value;
  // A glTF file must list the extensions it uses, so the output is told the name as well.
  output_.use_extension(name);
}

Json GltfMaterials::material_record(const Material& material) {
  const Pbr pbr = sanitize_pbr(material.pbr);
  const float alpha = finite_clamp(material.alpha, 0, 1, 1);
  Json record{
      {"name", material.name}, {"doubleSided", true}, {"pbrMetallicRoughness", base_record(material, pbr, alpha)}};
  // Without this glTF takes the material as opaque and ignores its alpha.
  if (alpha < 1) record["alphaMode"] = "BLEND";
  // The scale belongs inside the texture reference, so it is set only when that reference was
  // made.
  if (refer_to_image(record, "normalTexture", pbr.normal_map)) record["normalTexture"]["scale"] = pbr.normal_scale;
  refer_to_image(record, "occlusionTexture", pbr.occlusion_map);
  if (emits_light(pbr)) {
    record["emissiveFactor"] = linear_channels(pbr.emission);
    refer_to_image(record, "emissiveTexture", pbr.emission_map);
    // The colour's factors cannot exceed 1 in glTF, so any strength other than 1 goes into an
    // extension.
    if (std::abs(pbr.emission_strength - 1) > kFactorTolerance) {
      add_extension(record, "KHR_materials_emissive_strength", "emissiveStrength", pbr.emission_strength);
    }
  }
  if (pbr.transmission > 0) add_extension(record, "KHR_materials_transmission", "transmissionFactor", pbr.transmission);
  if (std::abs(pbr.ior - Pbr{}.ior) > kFactorTolerance) add_extension(record, "KHR_materials_ior", "ior", pbr.ior);
  return record;
}

}  // namespace qm
