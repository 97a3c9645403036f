#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "color/color.h"
#include "model/core/ids.h"
#include "model/core/material.h"
#include "model/core/model_error.h"

namespace qm {

// An operation that fails changes nothing.

inline constexpr std::size_t kMaxMaterials = 100'000;

/// The fields of `Pbr` that name images, in their fixed order.
inline constexpr std::array kPbrMaps{&Pbr::metallic_roughness_map, &Pbr::normal_map, &Pbr::occlusion_map,
                                     &Pbr::emission_map};

/// Calls `visit` with the name of each image that a material, const or not, uses: its texture, then its maps.
void for_each_image_name(auto& material, auto visit) {
  if (material.texture) visit(material.texture->image);
  for (const auto map : kPbrMaps) {
    if (material.pbr.*map) visit(*(material.pbr.*map));
  }
}

/// The alpha channel of `rgba` becomes the material's opacity.
ModelResult<MaterialId> add_material(Materials& materials, std::string_view name, Rgba8 rgba);
/// The material with exactly this name.
std::optional<MaterialId> find_material(const Materials& materials, std::string_view name);
/// `base` when no material has that name, else the first of "`base` 2" to "`base` `last`" that is free; none when all
/// are taken.
std::optional<std::string> first_free_material_name(const Materials& materials, std::string_view base, int last);
/// The first free name up to "`base` 9999", else "`base` 10000".
std::string free_material_name(const Materials& materials, std::string_view base);
/// The material, or null.
const Material* material_by_id(const Materials& materials, MaterialId id);
ModelResult<> rename_material(Materials& materials, MaterialId id, std::string_view name);
/// Removes only the record; `remove_material` also takes the material off what is painted with it.
ModelResult<Material> remove_material_record(Materials& materials, MaterialId id);
/// The alpha channel of `rgba` is ignored.
ModelResult<> set_material_color(Materials& materials, MaterialId id, Rgba8 rgba);
ModelResult<> set_material_alpha(Materials& materials, MaterialId id, float alpha);
ModelResult<> set_material_texture(Materials& materials, MaterialId id, std::optional<Texture> texture);
ModelResult<> set_material_texture_size(Materials& materials, MaterialId id, double width, double height);
/// Stores `pbr` brought into range.
ModelResult<> set_material_pbr(Materials& materials, MaterialId id, Pbr pbr);

/// Makes the materials that name an image among the keys of `renames` name its value instead.
void remap_texture_images(Materials& materials, const std::map<std::string, std::string>& renames);

/// `pbr` with every number in range and without maps whose name is unusable.
[[nodiscard]] Pbr sanitize_pbr(Pbr pbr);

/// Repairs materials from a file: their shading values and the id counter.
void sanitize_materials(Materials& materials);

}  // namespace qm
