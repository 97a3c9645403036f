#pragma once

#include <atomic>

#include "trace/render.h"

// A photo of a model: the scene built, the render run to its end.
namespace qm {

struct Model;

struct PhotoRender {
  FinishedRender render;
  TraceSceneStats stats;
};

/// Corrects `settings` in place to the values that were used, then blocks until the render ends.
Result<PhotoRender, TraceError> trace_render_photo(const Model& model, const Camera& camera, TraceSettings& settings,
                                                   const std::atomic<bool>& cancel,
                                                   FunctionRef<void(const TraceProgress&)> progress);

}  // namespace qm
