/*
 * Makes materials in a model from recipes, drawing their pattern and relief images on the way.
 * `add_base_material` adds the material with its colour, alpha and texture, and `store_relief`
 * then works out the shading values and stores their maps. The two public ways to add a material
 * differ in how they name it and its images. Drawn images come from two caches that all models
 * share, but each model stores the PNG bytes under names of its own. An error from any step ends
 * the call and is passed on.
 */
#include "engine/materials/library.h"

#include "base/text.h"
#include "image/encode.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/core/texture_images.h"
#include "render/light/recent_cache.h"

namespace qm {
namespace {

constexpr std::uint32_t kDrawnImagePixels = 256;

// "Frosted Glass" becomes "frosted-glass".
std::string file_stem_of(const LibraryMaterial& entry) { return replace_all(ascii_lower(entry.name), " ", "-"); }

/// A drawn image as a PNG file; none when it cannot be encoded.
using DrawnImage = std::optional<Bytes>;

DrawnImage png_of(const RgbaImage& image) {
  auto png = encode_image_png(image);
  return png ? DrawnImage(*std::move(png)) : std::nullopt;
}

/// Drawing and encoding the images costs more than all the rest of a material, and the same few are asked for again
/// and again: by the sample, and by each material taken from the library. So the latest are kept.
constexpr std::size_t kKeptPatterns = 16;
constexpr std::size_t kKeptReliefs = 8;

// The key has to hold all that the drawing depends on apart from the fixed image size. If a new
// input to the drawing were left out here, the cache would return an image made for another value.
struct PatternKey {
  ColorPattern kind;
  std::uint32_t color;
  std::uint32_t accent;
  bool operator==(const PatternKey&) const = default;
};

// The pixel size is kept beside the PNG, so that `store_pattern` can fill in a `Texture` without
// decoding the image.
struct DrawnPattern {
  DrawnImage png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The static cache outlives the call and serves every model. The shared pointer keeps the caller's
// image alive even after the cache has dropped it.
std::shared_ptr<const DrawnPattern> drawn_pattern(ColorPattern kind, Rgba8 color, Rgba8 accent) {
  static RecentCache<PatternKey, DrawnPattern> recent(kKeptPatterns);
  return recent.get({kind, color.packed(), accent.packed()}, [&] {
    const RgbaImage image = pattern_color_image(kind, kDrawnImagePixels, color, accent);
    return DrawnPattern{png_of(image), image.width, image.height};
  });
}

// The normal map is first and the roughness map second; `store_relief` relies on that order.
std::shared_ptr<const std::pair<DrawnImage, DrawnImage>> drawn_relief(SurfacePreset preset) {
  static RecentCache<SurfacePreset, std::pair<DrawnImage, DrawnImage>> recent(kKeptReliefs);
  return recent.get(preset, [&] {
    const SurfaceMaps maps = pattern_normal_image(preset, kDrawnImagePixels);
    return std::pair(png_of(maps.normal), png_of(maps.roughness));
  });
}

/// The name that the image is stored under; none, and the material goes without, when it could not be encoded.
ModelResult<std::optional<std::string>> store_drawn_image(Model& model, const std::string& stem,
                                                          const DrawnImage& png) {
  if (!png) return std::nullopt;
  return QM_TRY(add_texture_image(model, stem + ".png", *png));
}

// Gives an empty value, not an error, both for an entry without a pattern and for an image that
// could not be encoded. `add_base_material` then sets no texture.
ModelResult<std::optional<Texture>> store_pattern(Model& model, const LibraryMaterial& entry) {
  if (!entry.pattern) return std::nullopt;
  const LibraryPattern& pattern = *entry.pattern;
  const auto drawn = drawn_pattern(pattern.kind, entry.color, pattern.accent);
  const auto name = QM_TRY(store_drawn_image(model, file_stem_of(entry), drawn->png));
  if (!name) return std::nullopt;
  // The texture refers to the name that the model gave back, not to the one that was asked for.
  // The pattern's size is that of one repeat in inches, and the drawn size is in pixels.
  return Texture{*name, pattern.width, pattern.height, drawn->width, drawn->height};
}

// `stem` matters only when there is a relief. Each map is stored by itself, so one can be present
// without the other.
ModelResult<Pbr> store_relief(Model& model, const LibraryPbr& pbr, const std::string& stem) {
  Pbr values = pbr.values();
  if (pbr.relief) {
    const auto pngs = drawn_relief(*pbr.relief);
    values.normal_map = QM_TRY(store_drawn_image(model, stem + "-normal", pngs->first));
    values.metallic_roughness_map = QM_TRY(store_drawn_image(model, stem + "-roughness", pngs->second));
  }
  return values;
}

/// All of the material but its shading values.
ModelResult<MaterialId> add_base_material(Model& model, const LibraryMaterial& entry, std::string_view name) {
  // The material comes first because the alpha and the texture are set through its id.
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

// The pattern image is named after the library entry, not after `name`, and the relief maps after
// their preset. Without shading values in the entry, those of the new material are left as
// `add_material` made them.
ModelResult<MaterialId> add_library_material(Model& model, const LibraryMaterial& entry, std::string_view name) {
  const MaterialId id = QM_TRY(add_base_material(model, entry, unique_material_name(model.materials, trim(name))));
  if (entry.pbr) QM_TRY(set_material_pbr(model.materials, id, QM_TRY(store_library_pbr(model, *entry.pbr))));
  return id;
}

// The recipe's name is passed on as it stands, without being made unique, so an error from
// `add_material` about it reaches the caller.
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
  return first_free_material_name(materials, name, kLastNumber).value_or(std::string(name));
}

}  // namespace qm
