/*
 * Finds what lies under the pointer, using an index of the model that the session keeps between
 * calls. The snapping functions run the inference in world coordinates and convert to and from the
 * open context, while the plain picks just cast the ray. Picking for plants starts from the
 * ordinary snap and looks further along the ray when that snap fell on a plant. The rest helps
 * tools to use a result: crossing it with a plane, drawing it, and reading the arrow keys.
 */
#include "engine/picking.h"

#include <cmath>

#include "engine/edit_context.h"
#include "engine/session.h"
#include "infer/inference.h"
#include "infer/inference_index.h"
#include "model/core/model.h"
#include "model/core/tolerances.h"

namespace qm {

std::shared_ptr<const InferenceIndex> inference_index(const Session& session) {
  // A reference to the session's own cache, so that the new index below replaces the old one
  // there.
  auto& index = session.inference_index;
  if (!index || !index->describes(session.model, session.edit_path)) {
    // The old index is handed over so that its unchanged parts can be used again. Callers that
    // still hold it keep it alive through their shared pointer.
    index = std::make_shared<const InferenceIndex>(session.model, session.edit_path, index.get());
  }
  return index;
}

InferenceResult pick_inference(Session& session, const PointerEvent& event, std::optional<Vec3> anchor) {
  return run_inference(session.inference, *inference_index(session), {effective_pick_scale(event), anchor, event.ray});
}

std::optional<Vec3> pick_in_context(Session& session, const PointerEvent& event, const std::optional<Vec3>& from,
                                    std::optional<InferenceResult>& inference) {
  // Tools work in the open context and the inference in world coordinates, so the start point goes
  // out to the world and the result comes back.
  std::optional<Vec3> anchor;
  if (from) anchor = context_to_world(session, *from);
  inference = pick_inference(session, event, anchor);
  const Vec3 point = world_to_context(session, inference->point);
  // `inference` is set even when no point is returned, and `pick_ground_in_context` depends on
  // that.
  return is_finite(point) ? std::optional(point) : std::nullopt;
}

namespace {

/// A ray seldom passes through more crowns than this before it meets the ground.
constexpr int kMaxCrownsSeenThrough = 64;

/// The path to the outermost plant below the open context that `source` lies in, or none.
std::optional<InstancePath> plant_around(const Session& session, const IndexSource& source) {
  // Follows the source's path down from the root, one instance at a time. Instances that belong to
  // the open context are walked through but not tested, so work inside a plant is not taken as
  // hitting it. With the edit path [4] and the source path [4, 7, 9], instance 4 is passed over,
  // and if 7 is a plant the result is [4, 7].
  const Model& model = session.model;
  const Entities* entities = &model.root;
  for (std::size_t depth = 0; depth < source.path.size() && entities; ++depth) {
    const ComponentInstance* instance = instance_by_id(*entities, source.path[depth]);
    // A path that no longer matches the model counts as no plant.
    if (!instance) return std::nullopt;
    if (depth >= session.edit_path.size() && plant_of(model, instance->definition)) {
      return InstancePath(source.path.begin(), source.path.begin() + static_cast<std::ptrdiff_t>(depth) + 1);
    }
    const ComponentDefinition* definition = find_definition(model, instance->definition);
    entities = definition ? &definition->entities : nullptr;
  }
  return std::nullopt;
}

/// Where the ray meets what lies behind the plants that it passes, else the ground; none when it meets neither.
std::optional<InferenceResult> under_the_plants(Session& session, const PointerEvent& event, InstancePath plant) {
  const auto index = inference_index(session);
  // The plants to leave out of the next cast. Each round that meets another plant adds it, so the
  // ray gets one plant further.
  std::vector<InstancePath> passed{std::move(plant)};
  for (int crowns = 1; crowns <= kMaxCrownsSeenThrough; ++crowns) {
    const std::optional<PickHit> hit = infer_on_line(*index, event.ray, passed);
    if (!hit) break;
    auto next = plant_around(session, hit->source);
    if (!next) return on_face_inference(session, *hit);
    passed.push_back(*std::move(next));
  }
  // Reached when the ray meets nothing more, and also when the limit on crowns has ended the loop.
  const auto ground = ray_plane_hit(event.ray, Plane{});
  if (!ground) return std::nullopt;
  InferenceResult result = new_inference_result(*ground, InferenceKind::GroundPlane);
  result.face_normal = kUnitZ;
  return result;
}

}  // namespace

InferenceResult on_face_inference(const Session& session, const PickHit& hit) {
  InferenceResult result = new_inference_result(hit.point, InferenceKind::OnFace);
  result.entity = hit.source;
  result.face_normal = hit.normal;
  // A path longer than the edit path means that the face lies in an instance nested below the open
  // context.
  result.in_instance = hit.source.path.size() > session.edit_path.size();
  return result;
}

std::optional<Vec3> pick_ground_in_context(Session& session, const PointerEvent& event, const std::optional<Vec3>& from,
                                           std::optional<InferenceResult>& inference) {
  auto point = pick_in_context(session, event, from, inference);
  const auto plant = inference->entity ? plant_around(session, *inference->entity) : std::nullopt;
  if (!plant) return point;
  // When there is nothing behind the plants, the first inference is kept and the point stays on
  // the plant.
  if (auto ground = under_the_plants(session, event, *plant)) inference = *std::move(ground);
  // Worked out again because `inference` may have changed. `point` always holds a value after
  // this, so it can be dereferenced below.
  point = world_to_context(session, inference->point);
  return is_finite(*point) ? point : std::nullopt;
}

std::optional<PickHit> pick_entity(const Session& session, const PointerEvent& event) {
  return infer_point(*inference_index(session), event.ray, effective_pick_scale(event));
}

std::optional<PickHit> pick_face(const Session& session, const PointerEvent& event) {
  return infer_on_line(*inference_index(session), event.ray);
}

std::optional<FaceId> context_face_of(const Session& session, const std::optional<PickHit>& hit) {
  // The paths must be equal, so a face inside a nested instance gives none.
  return hit && hit->source.path == session.edit_path ? hit->face() : std::nullopt;
}

Vec3 pick_on_plane(const InferenceResult& inference, const Ray& ray, const Plane& plane) {
  using enum InferenceKind;
  // On a face, on the ground or in free space the pointer has no exact target, so the ray decides.
  // Any other kind is a snap whose point must be kept.
  const bool snapped = inference.kind != OnFace && inference.kind != GroundPlane && inference.kind != Free;
  const double slope = dot(plane.normal, ray.direction);
  // A slope near 0 means that the ray runs along the plane and has no usable crossing. The negated
  // comparison also catches NaN.
  if (snapped || !(std::abs(slope) >= kMinVectorLength)) return plane.project(inference.point);
  // Above the plane's horizon the crossing lies behind the eye. Going as far forward keeps the shape under the pointer.
  const Vec3 crossing = ray.at(std::abs(plane.signed_distance(ray.origin) / slope));
  // With the eye 5 above the plane and a slope of -0.5, the ray goes 5 / 0.5 = 10 forward and
  // lands on the plane. With a slope of +0.5 it also goes 10 forward, but ends 10 above the plane,
  // so the point still has to be projected.
  return plane.project(is_finite(crossing) ? crossing : inference.point);
}

void preview_push_segment(ToolPreview& preview, const InferenceResult& inference) {
  // A guide no longer than the tolerance has no visible direction and is skipped; the point is
  // added in either case.
  if (const auto& guide = inference.guide; guide && distance(guide->a, guide->b) > kTolerance) {
    preview.lines.push_back({guide->a, guide->b, inference.color, inference.dashed || is_point_snap(inference.kind)});
  }
  preview.points.push_back({inference.point, inference.color});
}

std::optional<ArrowKey> arrow_key_axis(const KeyEvent& event) {
  const std::string name = normalize_key_name(event);
  const auto axis = axis_of_arrow(name);
  // "down" yields an `ArrowKey` without an axis, which releases the lock, whereas any other key
  // without an axis yields no `ArrowKey` at all.
  return axis || name == "down" ? std::optional(ArrowKey{axis}) : std::nullopt;
}

}  // namespace qm
