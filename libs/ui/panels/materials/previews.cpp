/*
 * Draws 64-pixel pictures of materials and keeps the textures in the UI context under ids made
 * from an image name, a material id or a library entry's name. The two functions for the model's
 * materials store a key of what was drawn beside the texture, and a different key leads to a new
 * drawing. Library pictures are looked up by entry name alone. Normal maps and thumbnails share
 * the images that the viewport's scene cache has decoded.
 */
#include "ui/panels/materials/previews.h"

#include <algorithm>
#include <memory>

#include "engine/materials/library.h"
#include "render/material_preview.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/kit/context.h"
#include "ui/viewport/scene_cache.h"

namespace qm::ui {
namespace {

constexpr std::uint32_t kPreviewPixels = 64;

/// Tells a decoded image from every other, without keeping it in memory.
struct ImageIdentity {
  std::weak_ptr<const DecodedTexture> image;

  // Neither pointer ordering before the other means that both share one control block. This still
  // works after the image is freed, and the weak reference keeps that block from being reused for
  // a new image. Two empty identities are equal.
  bool operator==(const ImageIdentity& other) const {
    return !image.owner_before(other.image) && !other.image.owner_before(image);
  }
};

// Holds what material_texture_sphere's drawing depends on; a further input to the drawing must be
// added here too, or a stale sphere would be kept.
struct SphereLook {
  Rgba8 colour;
  float alpha;
  Pbr pbr;
  ImageIdentity normal_map;

  bool operator==(const SphereLook&) const = default;
};

/// The viewport's own, so that no image is decoded or held twice.
std::shared_ptr<const DecodedTexture> decoded_image(const GuiApp& app, std::string_view name) {
  return find_texture(*scene_cache(app).textures(), name);
}

const RgbaImage& thumbnail_level(const DecodedTexture& texture) {
  // Takes the first level that fits: from 256, 128, 64 and 32 pixels in that order, the 64 one.
  // When none fits the last is used, so the texture must have at least one level.
  const auto small = std::ranges::find_if(
      texture.levels, [](const RgbaImage& level) { return std::max(level.width, level.height) <= kPreviewPixels; });
  return small != texture.levels.end() ? *small : texture.levels.back();
}

RgbaImage library_sphere(const LibraryMaterial& entry, const LibraryPbr& pbr) {
  const Rgba8 colour = entry.pattern ? lerp_rgba8(entry.color, entry.pattern->accent, 0.25f) : entry.color;
  if (!pbr.relief) return material_sphere_preview(colour, pbr.values(), nullptr, kPreviewPixels, entry.alpha);
  // The sphere is given a plain pointer to this image, which therefore has to live until the call
  // returns.
  const auto relief = decoded_texture_new(pattern_normal_image(*pbr.relief, kPreviewPixels).normal);
  return material_sphere_preview(colour, pbr.values(), relief ? &*relief : nullptr, kPreviewPixels, entry.alpha);
}

}  // namespace

kit::Texture material_texture_thumbnail(const GuiApp& app, kit::Context& context, std::string_view image) {
  const auto decoded = decoded_image(app, image);
  // Returning before the cache is touched means a missing image is looked up again on the next
  // request.
  if (!decoded) return {};
  auto& thumbnail = context.memory<Cached<kit::Texture, ImageIdentity>>(kit::Id("material-thumb").with(image));
  return thumbnail.get({decoded}, [&] { return kit::Texture(thumbnail_level(*decoded)); });
}

kit::Texture material_sphere_texture(const GuiApp& app, kit::Context& context, MaterialId id) {
  const Material& material = app.session.model.materials.materials.at(id);
  const auto normal_map = material.pbr.normal_map ? decoded_image(app, *material.pbr.normal_map) : nullptr;
  auto& sphere = context.memory<Cached<kit::Texture, SphereLook>>(kit::Id("pbr-sphere").with(id_text(id)));
  return sphere.get({material.color, material.alpha, material.pbr, {normal_map}}, [&] {
    return kit::Texture(
        material_sphere_preview(material.color, material.pbr, normal_map.get(), kPreviewPixels, material.alpha));
  });
}

kit::Texture library_preview(kit::Context& context, const LibraryMaterial& entry) {
  if (!entry.pbr && !entry.pattern) return {};
  return context.texture(kit::Id("library").with(entry.name), 1, [&] {
    if (entry.pbr) return library_sphere(entry, *entry.pbr);
    return pattern_color_image(entry.pattern->kind, kPreviewPixels, entry.color, entry.pattern->accent);
  });
}

}  // namespace qm::ui
