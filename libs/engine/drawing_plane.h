#pragma once

#include <cstdint>
#include <vector>

#include "geom/arc.h"
#include "geom/vec.h"
#include "model/core/model_error.h"

// Laying out flat shapes in space.
namespace qm {

struct PlaneAxes {
  Vec3 x;
  Vec3 y;
};

/// Unit axes to draw along in a plane: two of the world's if it lies along them, and otherwise a level x. A normal
/// without direction counts as +z.
PlaneAxes plane_axes_for_normal(const Vec3& normal);

/// The `segments` + 1 corners of an arc. Its start is first projected into its plane.
ModelResult<std::vector<Vec3>> arc_points(const ArcPlacement& arc, std::uint64_t segments);

}  // namespace qm
