/*
 * Answers where a pointer event lands in the model, either as an inferred point or as a plain hit
 * on an entity or face. The picks that look into the model share one cached index, renewed when it
 * no longer describes the model and open context. Inference works in world coordinates, and
 * pick_in_context converts on the way in and out.
 */
#include "engine/tools/picking.h"

#include <cmath>

#include "engine/edit_context.h"
#include "engine/session.h"
#include "infer/inference.h"
#include "infer/inference_index.h"
#include "model/core/tolerances.h"

namespace qm {

std::shared_ptr<const InferenceIndex> inference_index(const Session& session) {
  auto& index = session.inference_index;
  if (!index || !index->describes(session.model, session.edit_path)) {
    // The old index is passed to the constructor of the new one, and the assignment releases it
    // only after that constructor returns. Callers that hold the shared pointer keep their index
    // alive through a rebuild.
    index = std::make_shared<const InferenceIndex>(session.model, session.edit_path, index.get());
  }
  return index;
}

InferenceResult pick_inference(Session& session, const PointerEvent& event, std::optional<Vec3> anchor) {
  return run_inference(session.inference, *inference_index(session), {effective_pick_scale(event), anchor, event.ray});
}

std::optional<Vec3> pick_in_context(Session& session, const PointerEvent& event, const std::optional<Vec3>& from,
                                    std::optional<InferenceResult>& inference) {
  std::optional<Vec3> anchor;
  if (from) anchor = context_to_world(session, *from);
  inference = pick_inference(session, event, anchor);
  const Vec3 point = world_to_context(session, inference->point);
  // The inference is filled in even when no point is returned, so a caller can still read it.
  return is_finite(point) ? std::optional(point) : std::nullopt;
}

std::optional<PickHit> pick_entity(const Session& session, const PointerEvent& event) {
  return infer_point(*inference_index(session), event.ray, effective_pick_scale(event));
}

std::optional<PickHit> pick_face(const Session& session, const PointerEvent& event) {
  return infer_on_line(*inference_index(session), event.ray);
}

Vec3 pick_on_plane(const InferenceResult& inference, const Ray& ray, const Plane& plane) {
  using enum InferenceKind;
  const bool snapped = inference.kind != OnFace && inference.kind != GroundPlane && inference.kind != Free;
  const double slope = dot(plane.normal, ray.direction);
  // A snapped point is dropped straight onto the plane instead of following the ray. The negated
  // test also sends a slope that is NaN this way, along with rays nearly parallel to the plane.
  if (snapped || !(std::abs(slope) >= kMinVectorLength)) return plane.project(inference.point);
  // Above the plane's horizon the crossing lies behind the eye. Going as far forward keeps the shape under the pointer.
  const Vec3 crossing = ray.at(std::abs(plane.signed_distance(ray.origin) / slope));
  return plane.project(is_finite(crossing) ? crossing : inference.point);
}

void preview_push_segment(ToolPreview& preview, const InferenceResult& inference) {
  if (const auto& guide = inference.guide; guide && distance(guide->a, guide->b) > kTolerance) {
    preview.lines.push_back({guide->a, guide->b, inference.color, inference.dashed || is_point_snap(inference.kind)});
  }
  preview.points.push_back({inference.point, inference.color});
}

std::optional<ArrowKey> arrow_key_axis(const KeyEvent& event) {
  const std::string name = normalize_key_name(event);
  const auto axis = axis_of_arrow(name);
  // Down is accepted with an empty axis, which differs from the empty result that other keys give.
  return axis || name == "down" ? std::optional(ArrowKey{axis}) : std::nullopt;
}

}  // namespace qm
