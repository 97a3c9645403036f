#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/view/section_quads.h"
#include "render/display_scene.h"
#include "render/texture/texture_cache.h"

namespace qm {
struct Session;
}

namespace qm::ui {

struct GuiApp;

/// What the viewport derives from the model. Neither the camera nor the selection has a part in it.
class SceneCache {
 public:
  /// Costs nothing while the session's geometry and `context` are the same.
  void refresh(const Session& session, const OpenContext& context);

  const DisplayScene& scene() const { return scene_; }
  const OpenContext& context() const { return context_; }
  const std::shared_ptr<const TextureSet>& textures() const { return textures_; }
  const std::vector<SectionPlaneQuad>& section_quads() const { return section_quads_; }

  /// The box in the world of what an instance of the open context shows; null when that is nothing.
  const Aabb* child_bounds(InstanceId id) const;
  /// The box of all that is in the open group; empty at the top level.
  const Aabb& context_bounds() const { return context_bounds_; }

  /// The scene as one mesh, for the CPU. It is built when it is first asked for after a change.
  const RenderMesh& whole_mesh(const Model& model);

 private:
  void measure_context();

  std::optional<std::pair<std::uint64_t, std::uint64_t>> revision_;
  OpenContext context_;
  DisplayScene scene_;
  TextureCache texture_cache_;
  std::shared_ptr<const TextureSet> textures_;
  std::vector<SectionPlaneQuad> section_quads_;
  /// Found as they are asked for.
  mutable std::unordered_map<InstanceId, std::optional<Aabb>> child_bounds_;
  Aabb context_bounds_;
  std::optional<RenderMesh> whole_mesh_;
};

/// The application's cache, brought up to date.
SceneCache& scene_cache(const GuiApp& app);

}  // namespace qm::ui
