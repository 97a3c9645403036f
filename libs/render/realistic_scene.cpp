#include "render/realistic_scene.h"

#include <optional>
#include <string>

#include "model/core/materials.h"
#include "model/core/model.h"

namespace qm {

RealisticScene prepare_realistic_scene(const Model& model, const TextureSet& textures) {
  const auto map = [&](const std::optional<std::string>& name) {
    return name ? find_texture(textures, *name) : nullptr;
  };
  RealisticScene scene{realistic_environment_cached(model)};
  for (const auto& [id, material] : model.materials.materials) {
    const Pbr pbr = sanitize_pbr(material.pbr);
    scene.materials[id] = {pbr, map(pbr.metallic_roughness_map), map(pbr.normal_map), map(pbr.occlusion_map),
                           map(pbr.emission_map)};
  }
  return scene;
}

}  // namespace qm
