#include "render/texture/texture_set.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "model/core/texture_images.h"
#include "render/texture/decoded_texture.h"

namespace qm {

std::shared_ptr<const DecodedTexture> find_texture(const TextureSet& textures, std::string_view name) {
  const auto found = textures.find(name);
  return found == textures.end() ? nullptr : found->second;
}

TextureSet load_render_textures(const Model& model) {
  TextureSet textures;
  std::vector<std::pair<ImageBytes, std::shared_ptr<const DecodedTexture>*>> jobs;
  for (const auto& [name, file] : used_texture_images(model)) jobs.emplace_back(file, &textures[name]);
  parallel_for(jobs.size(), [&](std::size_t i) {
    const auto& [file, slot] = jobs[i];
    if (auto texture = decode_texture_image(*file)) *slot = std::make_shared<const DecodedTexture>(*std::move(texture));
  });
  std::erase_if(textures, [](const auto& entry) { return !entry.second; });
  return textures;
}

}  // namespace qm
