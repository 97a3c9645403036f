#include "engine/materials/library.h"

#include <fmt/core.h>

#include "base/text.h"
#include "image/encode.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/core/texture_images.h"

namespace qm {
namespace {

constexpr std::uint32_t kDrawnImagePixels = 256;

std::string file_stem_of(const LibraryMaterial& entry) { return replace_all(ascii_lower(entry.name), " ", "-"); }

/// The name that the image is stored under; none, and the material goes without, when it cannot be encoded.
ModelResult<std::optional<std::string>> store_drawn_image(Model& model, const std::string& stem,
                                                          const RgbaImage& image) {
  auto png = encode_image_png(image);
  if (!png) return std::nullopt;
  return QM_TRY(add_texture_image(model, stem + ".png", *std::move(png)));
}

ModelResult<std::optional<Texture>> store_pattern(Model& model, const LibraryMaterial& entry) {
  if (!entry.pattern) return std::nullopt;
  const LibraryPattern& pattern = *entry.pattern;
  const RgbaImage image = pattern_color_image(pattern.kind, kDrawnImagePixels, entry.color, pattern.accent);
  const auto name = QM_TRY(store_drawn_image(model, file_stem_of(entry), image));
  if (!name) return std::nullopt;
  return Texture{*name, pattern.width, pattern.height, image.width, image.height};
}

ModelResult<Pbr> store_relief(Model& model, const LibraryPbr& pbr, const std::string& stem) {
  Pbr values = pbr.values();
  if (pbr.relief) {
    const SurfaceMaps maps = pattern_normal_image(*pbr.relief, kDrawnImagePixels);
    values.normal_map = QM_TRY(store_drawn_image(model, stem + "-normal", maps.normal));
    values.metallic_roughness_map = QM_TRY(store_drawn_image(model, stem + "-roughness", maps.roughness));
  }
  return values;
}

/// All of the material but its shading values.
ModelResult<MaterialId> add_base_material(Model& model, const LibraryMaterial& entry, std::string_view name) {
  const MaterialId id = QM_TRY(add_material(model.materials, name, entry.color));
  QM_TRY(set_material_alpha(model.materials, id, entry.alpha));
  QM_TRY(set_material_texture(model.materials, id, QM_TRY(store_pattern(model, entry))));
  return id;
}

}  // namespace

Pbr LibraryPbr::values() const {
  return {.metallic = metallic,
          .roughness = roughness,
          .emission = emission,
          .emission_strength = emission_strength,
          .transmission = transmission,
          .ior = ior};
}

ModelResult<MaterialId> add_library_material(Model& model, const LibraryMaterial& entry, std::string_view name) {
  const MaterialId id = QM_TRY(add_base_material(model, entry, unique_material_name(model.materials, trim(name))));
  if (entry.pbr) QM_TRY(set_material_pbr(model.materials, id, QM_TRY(store_library_pbr(model, *entry.pbr))));
  return id;
}

ModelResult<MaterialId> add_drawn_material(Model& model, const LibraryMaterial& recipe) {
  const MaterialId id = QM_TRY(add_base_material(model, recipe, recipe.name));
  if (recipe.pbr) {
    QM_TRY(set_material_pbr(model.materials, id, QM_TRY(store_relief(model, *recipe.pbr, file_stem_of(recipe)))));
  }
  return id;
}

ModelResult<Pbr> store_library_pbr(Model& model, const LibraryPbr& pbr) {
  return store_relief(model, pbr, pbr.relief ? std::string(word_of(*pbr.relief)) : std::string());
}

std::string unique_material_name(const Materials& materials, std::string_view name) {
  constexpr int kLastNumber = 9999;
  std::string unique(name);
  for (int number = 2; number <= kLastNumber && find_material(materials, unique); ++number) {
    unique = fmt::format("{} {}", name, number);
  }
  return unique;
}

}  // namespace qm
