#pragma once

#include <memory>
#include <optional>

#include "engine/input_events.h"
#include "engine/preview.h"
#include "geom/axis.h"
#include "geom/plane.h"
#include "infer/inference_result.h"
#include "infer/pick.h"

// From a pointer event to a point or an entity of the model, in world coordinates.
namespace qm {

class InferenceIndex;
struct Session;

/// All that can be snapped to or picked now. Only what changed since the last call is indexed anew.
std::shared_ptr<const InferenceIndex> inference_index(const Session& session);

/// The point that the pointer snaps to. `anchor` is the tool's start point or centre.
InferenceResult pick_inference(Session& session, const PointerEvent& event, std::optional<Vec3> anchor = {});

/// The point that the pointer snaps to from `from`, both in the open context; none when it is not finite there.
/// `inference` keeps what was found, for the tool's view.
std::optional<Vec3> pick_in_context(Session& session, const PointerEvent& event, const std::optional<Vec3>& from,
                                    std::optional<InferenceResult>& inference);

/// A point where a pick ray met a face, as an inference on that face.
InferenceResult on_face_inference(const Session& session, const PickHit& hit);

/// `pick_in_context` for a tool that stands plants on the ground: a point on a plant gives way to where the ray meets
/// what lies behind the plants, or else the ground plane.
std::optional<Vec3> pick_ground_in_context(Session& session, const PointerEvent& event, const std::optional<Vec3>& from,
                                           std::optional<InferenceResult>& inference);

/// The edge under the pointer, or else the face.
std::optional<PickHit> pick_entity(const Session& session, const PointerEvent& event);

/// The face under the pointer.
std::optional<PickHit> pick_face(const Session& session, const PointerEvent& event);

/// The face that was hit, if it lies directly in the open context.
std::optional<FaceId> context_face_of(const Session& session, const std::optional<PickHit>& hit);

/// The point of `plane` for a pick: a snapped point is projected onto it, and otherwise the ray is crossed with it.
Vec3 pick_on_plane(const InferenceResult& inference, const Ray& ray, const Plane& plane);

/// Adds an inference's hint line and point to a preview.
void preview_push_segment(ToolPreview& preview, const InferenceResult& inference);

/// What an arrow key asks of a tool that keeps its own axis lock.
struct ArrowKey {
  std::optional<Axis> lock;  ///< None, for Down, releases the lock.
};

/// None when the key is no arrow.
std::optional<ArrowKey> arrow_key_axis(const KeyEvent& event);

}  // namespace qm
