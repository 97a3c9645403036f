/*
 * Brings the texture set up to date with a model by decoding only the images that are new or
 * replaced.
 */
#include "render/texture/texture_cache.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "model/core/texture_images.h"
#include "render/texture/decoded_texture.h"

namespace qm {

const std::shared_ptr<const TextureSet>& TextureCache::refresh(const Model& model) {
  const TextureImages earlier = std::exchange(files_, used_texture_images(model));
  TextureSet textures;
  std::vector<std::pair<ImageBytes, std::shared_ptr<const DecodedTexture>*>> jobs;
  for (const auto& [name, file] : files_) {
    if (const ImageBytes* known = earlier.get(name); known && *known == file) {
      // An image that failed before gives null here and is dropped below without another attempt.
      textures[name] = find_texture(*textures_, name);
    } else {
      // Map nodes stay put as later names are added, so these slot pointers remain valid for the
      // parallel jobs, each of which writes its own slot.
      jobs.emplace_back(file, &textures[name]);
    }
  }
  parallel_for(jobs.size(), [&](std::size_t i) {
    const auto& [file, slot] = jobs[i];
    if (auto texture = decode_texture_image(*file)) *slot = std::make_shared<const DecodedTexture>(*std::move(texture));
  });
  std::erase_if(textures, [](const auto& entry) { return !entry.second; });
  if (textures != *textures_) textures_ = std::make_shared<const TextureSet>(std::move(textures));
  return textures_;
}

}  // namespace qm
