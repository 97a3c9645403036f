#pragma once

#include <optional>

#include "engine/error.h"
#include "engine/input_events.h"
#include "model/core/entity_set.h"

// A component that glues, when it is moved alone, sticks to the face that it is dropped on.
namespace qm {

struct Session;

/// A place on a face of the open context, in its coordinates.
struct GlueDrop {
  FaceId face;
  Vec3 point;
};

/// The face under the pointer, if `moved` is one component that may glue to it.
std::optional<FaceId> glue_face_under_pointer(const Session& session, const EntitySet& moved,
                                              const PointerEvent& event);

/// Glues the component that was just moved. Unless it already lies on the face it is first stood on it, at its present
/// size, with the point by which it was held above the drop point. Does nothing when it may not glue there.
EngineResult<> glue_after_move(Session& session, const EntitySet& moved, const GlueDrop& drop);

}  // namespace qm
