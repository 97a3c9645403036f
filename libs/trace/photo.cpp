/*
 * Takes a model to a finished picture in one blocking call; a size that fails the check ends it
 * before the costly scene is built.
 */
#include "trace/photo.h"

#include "model/core/model.h"

namespace qm {

Result<PhotoRender, TraceError> trace_render_photo(const Model& model, const Camera& camera, TraceSettings& settings,
                                                   const std::atomic<bool>& cancel,
                                                   FunctionRef<void(const TraceProgress&)> progress) {
  QM_TRY(check_trace_size(settings.width, settings.height));
  settings = sanitize_trace_settings(settings);
  auto scene = std::make_shared<const TraceScene>(QM_TRY(trace_scene_from_model(model, TraceSceneOptions{})));
  // Copied out now, because the next line moves `scene` into the run.
  const TraceSceneStats stats = scene->stats;
  FinishedRender render = QM_TRY(trace_run(std::move(scene), camera, settings, cancel, progress));
  return PhotoRender{std::move(render), stats};
}

}  // namespace qm
