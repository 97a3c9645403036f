#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/arc.h"
#include "geom/vec.h"
#include "model/core/arc_data.h"
#include "model/core/model_error.h"

// Where the corners of circles, arcs and rectangles lie. Nothing here draws.

namespace qm {

inline constexpr std::uint64_t kMinCircleSegments = 3;

/// A circle, or a regular polygon, with its corners on `radius`.
struct CircleShape {
  Vec3 center;
  Vec3 normal = kUnitZ;  ///< Of any length.
  double radius = 0;
  std::uint64_t segments = 0;
  /// Towards the first corner. Without one that leads anywhere in the plane, `default_circle_axis` does.
  std::optional<Vec3> start_direction{};
  bool polygon = false;  ///< Its corners are meant to show.
};

/// The unit vector towards the first corner of a circle about `normal`: a world axis or else a level direction.
Vec3 default_circle_axis(const Vec3& normal);

/// The polygon that has the middle of a side wherever `shape` has a corner.
CircleShape circumscribed(const CircleShape& shape);

/// The full turn of `shape`. Fails for a normal without direction, a count outside 3 to 10000 or no radius.
ModelResult<ArcData> circle_arc(const CircleShape& shape);

/// Its corners, counter-clockwise about the normal; the first is not repeated.
ModelResult<std::vector<Vec3>> circle_points(const CircleShape& shape);

/// The same arc as the model stores it, counter-clockwise from angle 0; none when it has no radius or no sweep.
std::optional<ArcData> arc_from_placement(const ArcPlacement& arc);

/// The rectangle on the base edge from `start` to `end`. At `angle` 0 it lies left of that edge, seen from the tip of
/// `normal`; at a quarter turn (radians) it stands up along the normal. None without a length or a width.
std::optional<std::array<Vec3, 4>> rotated_rectangle_corners(const Vec3& start, const Vec3& end, const Vec3& normal,
                                                             double width, double angle);

}  // namespace qm
