/*
 * Keeps what the viewport derives from the model's geometry, so that frames can share it. Each
 * call of scene_cache() first refreshes it, which returns early while document, geometry and open
 * context are the same. The whole mesh and the children's boxes are made on first request and
 * dropped when the scene changes.
 */
#include "ui/viewport/scene_cache.h"

#include "render/display_meshes.h"
#include "ui/app/gui_app.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {

void SceneCache::refresh(const Session& session, const OpenContext& context) {
  const std::pair revision{session.document_generation, session.geometry_revision};
  if (revision_ == revision && context_ == context) return;
  const std::uint64_t earlier = scene_.version();
  scene_.update(session.model, context);
  // The exchange stands first so that it always runs: measure_context() reads the new context_.
  if (std::exchange(context_, context) != context || scene_.version() != earlier) {
    whole_mesh_.reset();
    measure_context();
  }
  textures_ = texture_cache_.refresh(session.model);
  section_quads_.clear();
  if (session.model.rendering.style.modeling.section_planes) section_quads_ = section_plane_quads(session.model);
  revision_ = revision;
}

void SceneCache::measure_context() {
  child_bounds_.clear();
  context_bounds_ = {};
  if (context_.path.empty()) return;
  for (const ScenePlacement& placement : scene_.within(context_.path)) context_bounds_.add(placement.bounds);
}

const Aabb* SceneCache::child_bounds(InstanceId id) const {
  auto found = child_bounds_.find(id);
  if (found == child_bounds_.end()) {
    InstancePath child = context_.path;
    child.push_back(id);
    std::optional<Aabb> box;
    for (const ScenePlacement& placement : scene_.within(child)) {
      if (!box) box.emplace();
      box->add(placement.bounds);
    }
    // An instance without placements is kept as an empty optional, so it is not searched for
    // again.
    found = child_bounds_.emplace(id, box).first;
  }
  return found->second ? &*found->second : nullptr;
}

// A kept mesh is returned whatever `model` is passed, so pass the one last refreshed from.
const RenderMesh& SceneCache::whole_mesh(const Model& model) {
  if (!whole_mesh_) whole_mesh_ = display_meshes(model, context_);
  return *whole_mesh_;
}

SceneCache& scene_cache(const GuiApp& app) {
  SceneCache& cache = app.state<SceneCache>();
  cache.refresh(app.session,
                {app.session.edit_path, app.ui_state.hide_rest_of_model, app.ui_state.hide_similar_components});
  return cache;
}

}  // namespace qm::ui
