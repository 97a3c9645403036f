#pragma once

#include <optional>

#include "geom/ray.h"
#include "infer/inference_engine.h"
#include "infer/inference_result.h"
#include "infer/pick_scale.h"

namespace qm {

class InferenceIndex;

/// One pointer position of a drawing tool, in world coordinates.
struct InferenceQuery {
  PickScale scale;
  std::optional<Vec3> anchor;  ///< The tool's start point or centre.
  Ray ray;
};

/// The point that a tool should use. In this order it is one held by a lock, a snap point or crossing, a point on an
/// edge, a guide, an inference line, a face or the ground, or one free in space. Never fails.
InferenceResult run_inference(InferenceEngine& engine, const InferenceIndex& index, const InferenceQuery& query);

}  // namespace qm
