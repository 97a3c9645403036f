/*
 * Gathers the lighting environment and, for each of the model's materials, its sanitised values
 * and decoded maps; the first overload fetches the sky from a cache and hands over to the second.
 */
#include "render/realistic_scene.h"

#include <optional>
#include <string>

#include "model/core/materials.h"
#include "model/core/model.h"

namespace qm {

RealisticScene prepare_realistic_scene(const Model& model, const TextureSet& textures) {
  return prepare_realistic_scene(model, textures, sky_light_cached(sky_cache_key(model)));
}

RealisticScene prepare_realistic_scene(const Model& model, const TextureSet& textures,
                                       std::shared_ptr<const SkyLight> sky) {
  const auto map = [&](const std::optional<std::string>& name) {
    return name ? find_texture(textures, *name) : nullptr;
  };
  RealisticScene scene{build_realistic_environment(model, std::move(sky))};
  for (const auto& [id, material] : model.materials.materials) {
    // The map names are read from this sanitised copy, not from `material.pbr`, so the stored
    // values and maps belong together.
    const Pbr pbr = sanitize_pbr(material.pbr);
    scene.materials[id] = {pbr, map(pbr.metallic_roughness_map), map(pbr.normal_map), map(pbr.occlusion_map),
                           map(pbr.emission_map)};
  }
  return scene;
}

}  // namespace qm
