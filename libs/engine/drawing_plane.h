#pragma once

#include <cstdint>
#include <optional>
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

/// The bulge of the shorter arc of `radius` over a chord of this length, with the sign of the radius. None when the
/// radius cannot span the chord or the arc would be flat.
std::optional<double> minor_arc_bulge(double chord, double radius);

/// The `segments` + 1 corners of an arc. Its start is first projected into its plane.
ModelResult<std::vector<Vec3>> arc_points(const ArcPlacement& arc, std::uint64_t segments);

}  // namespace qm
