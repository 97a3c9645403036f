#pragma once

#include <optional>

#include "engine/error.h"
#include "geom/mat.h"
#include "model/core/definition.h"

// Placing components in the open context, upright or standing on a face.
namespace qm {

struct Session;

/// Where a component goes.
struct ComponentSpot {
  Vec3 point;
  std::optional<FaceId> face{};  ///< To stand on, where `point` is nearest to its plane.
};

/// The oldest face at `point` that suits `glue_to`. Its holes count as part of it.
std::optional<FaceId> glue_face_at(const Entities& entities, GlueTo glue_to, const Vec3& point);

/// The transform of a component at `spot`, turned by `angle` radians about its blue axis.
ModelResult<Mat4> placement_transform(const Entities& entities, const ComponentSpot& spot, double angle = 0);

/// Adds an instance at `spot`, glues it to the spot's face if it may, and selects it.
EngineResult<InstanceId> place_instance(Session& session, DefinitionId definition, const ComponentSpot& spot,
                                        double angle = 0);

}  // namespace qm
