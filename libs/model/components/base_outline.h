#pragma once

#include <optional>
#include <vector>

#include "geom/vec.h"
#include "model/core/model.h"
#include "model/core/owner.h"

namespace qm {

/// What an instance stands on: an outline in the coordinates of its container, and the height of its base.
struct BaseOutline {
  std::vector<Vec3> points;
  double base = 0;
};

/// The lowest horizontal face of the instance's own geometry (a downward one where two lie within 0.001), or else the
/// convex hull of its vertices at their lowest height. None when the instance or its definition is missing, or when
/// neither gives an outline.
std::optional<BaseOutline> instance_base_outline(const Model& model, Owner owner, InstanceId instance);

}  // namespace qm
