#pragma once

#include <optional>

#include "model/core/model.h"

namespace qm {

/// Whether the container is faces only, which walk each of its edges once in each direction.
bool is_solid(const Entities& entities);

/// The refusal of anything else where a solid is needed.
inline ModelError not_a_solid_error() { return ModelError::not_allowed("not a solid group or component"); }

/// Cubic inches that the faces enclose; negative when they look inward.
double entities_volume(const Entities& entities);

/// Whether the instance exists and places a solid.
bool instance_is_solid(const Model& model, Owner owner, InstanceId instance);

/// The volume of that solid as the instance places it, in its container's frame; none when it is no solid.
std::optional<double> solid_volume(const Model& model, Owner owner, InstanceId instance);

}  // namespace qm
