#include "ui/viewport/scene_cache.h"

#include "render/display_meshes.h"
#include "ui/app/gui_app.h"

namespace qm::ui {

void SceneCache::refresh(const Session& session, const OpenContext& context) {
  const std::pair revision{session.document_generation, session.geometry_revision};
  if (revision_ == revision && context_ == context) return;
  const std::uint64_t earlier = scene_.version();
  scene_.update(session.model, context);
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
  const std::size_t depth = context_.path.size();
  child_bounds_.clear();
  context_bounds_ = {};
  for (const ScenePlacement& placement : scene_.within(context_.path)) {
    if (depth > 0) context_bounds_.add(placement.bounds);
    if (placement.path.size() > depth) child_bounds_[placement.path[depth]].add(placement.bounds);
  }
}

const Aabb* SceneCache::child_bounds(InstanceId id) const {
  const auto found = child_bounds_.find(id);
  return found == child_bounds_.end() ? nullptr : &found->second;
}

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
