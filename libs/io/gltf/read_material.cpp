/*
 * Converts a glTF material record into a model material and adds it to the model on first request.
 * gltf_material keeps the resulting ids in the document by file index, so primitives that share a
 * material get the same id. Texture references are resolved through document.texture_images, which
 * must be filled before the first call.
 */
#include "io/gltf/read_material.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "color/color.h"
#include "io/file_material.h"
#include "io/gltf/container.h"

namespace qm {
namespace {

// Needs at least three values. They are clamped to 0 to 1 before the conversion, and the result is
// opaque, as alpha is handled apart from the colour.
Rgba8 srgb_colour(std::span<const double> linear) {
  const auto channel = [&](std::size_t i) { return linear_to_srgb(static_cast<float>(clamp01(linear[i]))); };
  return rgba8_from_floats({channel(0), channel(1), channel(2), 1});
}

float factor(GltfValue value, float fallback) { return static_cast<float>(value.number().value_or(fallback)); }

std::optional<std::string> texture_image_name(GltfDocument& document, GltfValue holder, std::string_view key) {
  const GltfValue reference = holder[key];
  // An absent texCoord compares as less than 0 and gives no warning. After a warning the texture
  // is still used, with the first set of coordinates.
  if (reference["texCoord"].index() > 0u) document.warn(fmt::format("{}: only TEXCOORD_0 is supported", key));
  const std::optional<std::uint64_t> texture = reference["index"].index();
  // A texture whose image could not be loaded has no entry, so the material is treated as having
  // no such texture.
  if (!texture || !document.texture_images.contains(*texture)) return std::nullopt;
  return document.texture_images.at(*texture);
}

Pbr read_shading(GltfDocument& document, GltfValue record) {
  const GltfValue base = record["pbrMetallicRoughness"];
  const GltfValue extensions = record["extensions"];
  Pbr pbr{.metallic = factor(base["metallicFactor"], 1),
          .roughness = factor(base["roughnessFactor"], 1),
          .transmission = factor(extensions["KHR_materials_transmission"]["transmissionFactor"], 0),
          .ior = factor(extensions["KHR_materials_ior"]["ior"], Pbr{}.ior),
          .metallic_roughness_map = texture_image_name(document, base, "metallicRoughnessTexture"),
          .normal_map = texture_image_name(document, record, "normalTexture"),
          .normal_scale = factor(record["normalTexture"]["scale"], 1),
          .occlusion_map = texture_image_name(document, record, "occlusionTexture"),
          .emission_map = texture_image_name(document, record, "emissiveTexture")};
  // A black or missing factor leaves the emission colour and strength at their defaults, whatever
  // the strength extension says.
  if (const auto light = record["emissiveFactor"].numbers(3); light && std::ranges::max(*light) > 0) {
    pbr.emission = srgb_colour(*light);
    pbr.emission_strength = factor(extensions["KHR_materials_emissive_strength"]["emissiveStrength"], 1);
  }
  return pbr;
}

Material read_material(GltfDocument& document, GltfValue record) {
  const GltfValue base = record["pbrMetallicRoughness"];
  // Without a factor the colour is opaque white.
  const std::vector<double> rgba = base["baseColorFactor"].numbers(4).value_or(std::vector(4, 1.0));
  Material material{std::string(record["name"].text().value_or(""))};
  // The base colour counts only when no image is available, so a texture that failed to load falls
  // back to it.
  if (std::optional<std::string> image = texture_image_name(document, base, "baseColorTexture")) {
    material.texture = imported_texture(*std::move(image));
  } else {
    material.color = srgb_colour(rgba);
  }
  // In other alpha modes the fourth value of the factor is ignored.
  if (record["alphaMode"].text() == "BLEND") material.alpha = static_cast<float>(clamp01(rgba[3]));
  material.pbr = read_shading(document, record);
  return material;
}

}  // namespace

IoResult<std::optional<MaterialId>> gltf_material(GltfDocument& document, std::uint64_t index) {
  if (const auto known = document.materials.find(index); known != document.materials.end()) return known->second;
  const GltfValue record = QM_TRY(document.root.array_field("materials")).element(index);
  if (!record.exists()) {
    document.warn(fmt::format("material {} does not exist", index));
    return std::nullopt;
  }
  // A failure to add the material ends the import, where a missing record above just gives a
  // warning.
  const MaterialId id = QM_TRY(in_file(kGltfImport, document.material_adder.add(read_material(document, record))));
  return document.materials[index] = id;
}

}  // namespace qm
