/*
 * Edits the material records of a model, reaching them through the `NamedMap` by id. Adding checks
 * the name and the count before it draws an id, so a refusal at those checks uses up no number.
 * Texture data is refused when it is out of range, whereas shading numbers are pulled into range
 * and stored. Materials from a file get the same shading repair, after which the id counter is
 * raised to cover them.
 */
#include "model/core/materials.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "model/core/finite_clamp.h"
#include "model/core/id_counter.h"
#include "model/core/names.h"
#include "model/core/texture_images.h"

namespace qm {
namespace {

constexpr double kMinTextureSize = 1e-6;
constexpr double kMaxTextureSize = 1e9;

ModelResult<> check_texture(const Texture& texture) {
  // NaN fails both comparisons and infinity exceeds the upper bound, so no separate test for
  // finite sizes is needed.
  const auto in_range = [](double size) { return size >= kMinTextureSize && size <= kMaxTextureSize; };
  if (in_range(texture.width) && in_range(texture.height) && !texture.image.empty()) return {};
  return fail(ModelError::degenerate("texture size"));
}

}  // namespace

ModelResult<MaterialId> add_material(Materials& materials, std::string_view name, Rgba8 rgba) {
  std::string clean = QM_TRY(validate_name(name));
  // The lookup uses the validated form, because that is the name to be stored.
  if (find_material(materials, clean)) return fail(ModelError::invalid_name(clean));
  if (materials.materials.size() >= kMaxMaterials) return fail(ModelError::limit_exceeded("materials"));
  const MaterialId id = QM_TRY(take_next_id<MaterialId>(materials.next, "materials"));
  // Opacity is kept in `alpha` alone: an `rgba.a` of 51 is stored as 0.2, and the colour itself
  // becomes opaque.
  materials.materials.insert(id, {.name = std::move(clean), .color = rgba.with_alpha(255), .alpha = rgba.a / 255.0f});
  return id;
}

std::optional<MaterialId> find_material(const Materials& materials, std::string_view name) {
  return materials.materials.find(name);
}

std::optional<std::string> first_free_material_name(const Materials& materials, std::string_view base, int last) {
  if (!find_material(materials, base)) return std::string(base);
  // With "Oak" and "Oak 2" taken, the result is "Oak 3". A `last` below 2 tries no numbered name.
  for (int number = 2; number <= last; ++number) {
    std::string name = fmt::format("{} {}", base, number);
    if (!find_material(materials, name)) return name;
  }
  return std::nullopt;
}

std::string free_material_name(const Materials& materials, std::string_view base) {
  constexpr int kLastNumber = 10'000;
  // The search ends at 9999; the name with 10000 is handed back without a lookup, so it may be
  // taken.
  return first_free_material_name(materials, base, kLastNumber - 1).value_or(fmt::format("{} {}", base, kLastNumber));
}

const Material* material_by_id(const Materials& materials, MaterialId id) { return materials.materials.get(id); }

ModelResult<> rename_material(Materials& materials, MaterialId id, std::string_view name) {
  return rename_uniquely(materials.materials, id, name);
}

ModelResult<Material> remove_material_record(Materials& materials, MaterialId id) {
  return materials.materials.remove(id);
}

ModelResult<> set_material_color(Materials& materials, MaterialId id, Rgba8 rgba) {
  return materials.materials.update(id, [&](Material& material) { material.color = rgba.with_alpha(255); });
}

ModelResult<> set_material_alpha(Materials& materials, MaterialId id, float alpha) {
  // `std::clamp` would hand NaN back unchanged, so it has to be refused first. A finite 1.5 is
  // stored as 1.
  if (!std::isfinite(alpha)) return fail(ModelError::non_finite());
  return materials.materials.update(id, [&](Material& material) { material.alpha = std::clamp(alpha, 0.0f, 1.0f); });
}

ModelResult<> set_material_texture(Materials& materials, MaterialId id, std::optional<Texture> texture) {
  // An empty optional skips the check and takes the texture off the material.
  if (texture) QM_TRY(check_texture(*texture));
  return materials.materials.update(id, [&](Material& material) { material.texture = std::move(texture); });
}

ModelResult<> set_material_texture_size(Materials& materials, MaterialId id, double width, double height) {
  // This is a copy, so a size that `set_material_texture` refuses leaves the stored texture as it
  // was.
  std::optional<Texture> texture = QM_TRY(materials.materials.require(id))->texture;
  if (!texture) return fail(ModelError::not_allowed("the material has no texture"));
  texture->width = width;
  texture->height = height;
  return set_material_texture(materials, id, std::move(texture));
}

ModelResult<> set_material_pbr(Materials& materials, MaterialId id, Pbr pbr) {
  return materials.materials.update(id, [&](Material& material) { material.pbr = sanitize_pbr(std::move(pbr)); });
}

void remap_texture_images(Materials& materials, const std::map<std::string, std::string>& renames) {
  materials.materials.update_all([&](MaterialId, Material& material) {
    for_each_image_name(material, [&](std::string& name) {
      // Each name is looked up once, in its old form, so renaming a to b and b to a swaps the two
      // instead of chaining.
      if (const auto rename = renames.find(name); rename != renames.end()) name = rename->second;
    });
  });
}

Pbr sanitize_pbr(Pbr pbr) {
  // A default `Pbr` supplies the fallbacks: a NaN or infinite roughness becomes 0.5, while 1.7 is
  // clamped to 1.
  const Pbr usual;
  pbr.metallic = finite_clamp(pbr.metallic, 0, 1, usual.metallic);
  pbr.roughness = finite_clamp(pbr.roughness, 0, 1, usual.roughness);
  pbr.emission_strength = finite_clamp(pbr.emission_strength, 0, 10'000, usual.emission_strength);
  pbr.transmission = finite_clamp(pbr.transmission, 0, 1, usual.transmission);
  pbr.ior = finite_clamp(pbr.ior, 1, 3, usual.ior);
  pbr.normal_scale = finite_clamp(pbr.normal_scale, 0, 10, usual.normal_scale);
  for (const auto map : kPbrMaps) {
    if (pbr.*map && !image_name_is_usable(*(pbr.*map))) (pbr.*map).reset();
  }
  return pbr;
}

void sanitize_materials(Materials& materials) {
  materials.materials.update_all([](MaterialId, Material& material) {
    // A file can hold a number too large for a float, and an infinite one could not be saved again.
    if (std::isinf(material.alpha)) material.alpha = material.alpha > 0 ? 1 : 0;
    material.pbr = sanitize_pbr(material.pbr);
  });
  // With a counter of 3 and a highest stored id of 9, the next material gets 10. A counter that is
  // already higher stays.
  raise_id_counter(materials.next, materials.materials);
}

}  // namespace qm
