#pragma once

#include <memory>
#include <unordered_map>

#include "model/core/ids.h"
#include "model/core/material.h"
#include "render/light/environment.h"
#include "render/texture/texture_set.h"

namespace qm {

/// A material as the realistic look shades it. A map is null when it is not set or could not be decoded.
struct RealisticMaterial {
  Pbr pbr{};  ///< Within its limits.
  std::shared_ptr<const DecodedTexture> metallic_roughness_map{};
  std::shared_ptr<const DecodedTexture> normal_map{};
  std::shared_ptr<const DecodedTexture> occlusion_map{};
  std::shared_ptr<const DecodedTexture> emission_map{};

  bool has_maps() const { return metallic_roughness_map || normal_map || occlusion_map || emission_map; }
};

/// What the realistic look needs of a model besides its geometry.
struct RealisticScene {
  RealisticEnvironment environment;
  std::unordered_map<MaterialId, RealisticMaterial> materials{};
};

/// Cheap unless the sky has changed since the last time.
RealisticScene prepare_realistic_scene(const Model& model, const TextureSet& textures);

/// The same under `sky`, which may be one of an earlier moment while the new one is being built.
RealisticScene prepare_realistic_scene(const Model& model, const TextureSet& textures,
                                       std::shared_ptr<const SkyLight> sky);

}  // namespace qm
