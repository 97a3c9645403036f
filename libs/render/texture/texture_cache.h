#pragma once

#include <memory>

#include "model/core/material.h"
#include "render/texture/texture_set.h"

namespace qm {

/// Keeps the textures of a changing model, so that each image is decoded once, whether or not that succeeds.
class TextureCache {
 public:
  /// The textures that the model's materials use. It is the same set as last time while those are the same.
  const std::shared_ptr<const TextureSet>& refresh(const Model& model);

 private:
  TextureImages files_;  ///< Held, so that no other image can take the address of one.
  std::shared_ptr<const TextureSet> textures_ = std::make_shared<const TextureSet>();
};

}  // namespace qm
