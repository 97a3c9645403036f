/*
 * Looks textures up by name, and loads a full set through a temporary cache.
 */
#include "render/texture/texture_set.h"

#include "render/texture/texture_cache.h"

namespace qm {

std::shared_ptr<const DecodedTexture> find_texture(const TextureSet& textures, std::string_view name) {
  const auto found = textures.find(name);
  return found == textures.end() ? nullptr : found->second;
}

// The set is copied because the cache ends with this statement.
TextureSet load_render_textures(const Model& model) { return *TextureCache().refresh(model); }

}  // namespace qm
