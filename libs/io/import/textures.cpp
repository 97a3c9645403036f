/*
 * Finishes what a reader collected, in three steps whose order matters. The images are first
 * stored in the model and the materials renamed to match; only then can each material's texture be
 * looked up there by name and measured. Last, the list of images is rebuilt from the model. An
 * image that the model refuses costs a warning and not the whole import.
 */
#include "io/import/textures.h"

#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "model/core/materials.h"
#include "model/core/texture_images.h"
#include "render/texture/decoded_texture.h"

namespace qm {
namespace {

constexpr std::size_t kQuotedChars = 80;
constexpr Rgba8 kPlainWhite{255, 255, 255};

void store_images(ImportResult& imported) {
  std::map<std::string, std::string> renames;
  for (const std::string& name : used_image_keys(imported.model)) {
    const ImageBytes* bytes = imported.images.get(name);
    // A name for which the reader collected no bytes is passed over without a warning.
    if (!bytes) continue;
    if (const auto stored = add_texture_image(imported.model, name, **bytes)) {
      renames[name] = *stored;
    } else {
      imported.warnings.push_back(
          fmt::format("texture {}: {}", quoted_text(first_chars(name, kQuotedChars)), stored.error().message()));
    }
  }
  remap_texture_images(imported.model.materials, renames);
}

struct ImageFacts {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Rgba8 mean_colour;
};

std::optional<ImageFacts> image_facts(const ImageBytes* file) {
  if (!file) return std::nullopt;
  const auto decoded = decode_texture_image(**file);
  if (!decoded) return std::nullopt;
  return ImageFacts{decoded->width, decoded->height, decoded->mean_colour};
}

void describe_textures(Model& model) {
  // Materials that share an image have it decoded once. A failed decode is kept as an empty entry,
  // so it is not tried again for the next material.
  std::map<std::string, std::optional<ImageFacts>> known;
  model.materials.materials.update_all([&](MaterialId, Material& material) {
    if (!material.texture) return;
    const auto [entry, is_new] = known.try_emplace(material.texture->image);
    auto& [name, facts] = *entry;
    if (is_new) facts = image_facts(texture_image_by_name(model, name));
    if (!facts) return;
    material.texture->pixel_width = facts->width;
    material.texture->pixel_height = facts->height;
    // The alpha is forced to 255, so that see-through pixels in the image do not carry over into
    // the material's colour.
    if (material.color == kPlainWhite) material.color = facts->mean_colour.with_alpha(255);
  });
}

}  // namespace

void attach_import_textures(ImportResult& imported) {
  store_images(imported);
  describe_textures(imported.model);
  imported.images = used_texture_images(imported.model);
}

}  // namespace qm
