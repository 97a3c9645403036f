#pragma once

#include <optional>

#include "geom/mat.h"
#include "geom/vec.h"

// Arcs as they are asked for: by three points, or by a chord and a bulge.
namespace qm {

/// An arc that starts at `start` and turns about the line through `center` along `normal`.
struct ArcPlacement {
  Vec3 center;
  Vec3 normal;  ///< A unit vector.
  Vec3 start;
  double angle = 0;  ///< Radians, positive counter-clockwise about `normal`.
  bool operator==(const ArcPlacement&) const = default;
};

/// Where the arc ends.
inline Vec3 arc_end_point(const ArcPlacement& arc) {
  return rotate_about_axis(arc.start, arc.center, arc.normal, arc.angle);
}

/// The arc carried through a transform that keeps circles round. In a mirror it turns the other way.
inline ArcPlacement transform_arc_placement(const ArcPlacement& arc, const Mat4& transform) {
  return {.center = mat4_transform_point(transform, arc.center),
          .normal = vec3_normalize_checked(mat4_transform_vector(transform, arc.normal)).value_or(arc.normal),
          .start = mat4_transform_point(transform, arc.start),
          .angle = mat4_determinant(transform) < 0 ? -arc.angle : arc.angle};
}

/// The unit vectors at right angles to a chord.
struct ChordFrame {
  Vec3 normal;
  Vec3 side;  ///< To the chord's left, seen from the tip of `normal`.
};

/// The centre of the circle through three points; none when they lie on a line.
std::optional<Vec3> circumcentre(const Vec3& a, const Vec3& b, const Vec3& c);

/// The angle in [-pi, pi] from `a` to `b`, seen along the unit vector `axis`; 0 when there is none.
double signed_angle_about_axis(const Vec3& a, const Vec3& b, const Vec3& axis);

/// The counter-clockwise arc from `start` over `through` to `end`; none when two coincide or all lie on a line.
std::optional<ArcPlacement> arc_through_points(const Vec3& start, const Vec3& through, const Vec3& end);

/// The frame whose normal is nearest to `normal`, or to +z if that is of no use. None for a chord without length.
std::optional<ChordFrame> chord_frame(const Vec3& start, const Vec3& end, const Vec3& normal);

/// The arc over a chord whose middle lies `bulge` along the side of the chord's frame; none when it would be flat.
std::optional<ArcPlacement> arc_from_bulge(const Vec3& start, const Vec3& end, const Vec3& normal, double bulge);

}  // namespace qm
