#pragma once

#include <span>

#include "geom/plane.h"
#include "geom/polygon.h"
#include "model/core/entities.h"

namespace qm {

/// The plane turned so that the largest component of its normal is not negative; of equals z counts, then y.
Plane canonical_plane(const Plane& plane);

/// Whether the point lies within `kTolerance` of the plane.
bool lies_in_plane(const Vec3& point, const Plane& plane);

/// Whether every corner does.
bool polygon_lies_in_plane(std::span<const Vec3> outer, HoleLoops holes, const Plane& plane);

/// Whether the planes are nearly parallel and equally far from the origin, whichever way they face. Planes that meet
/// at a slight angle pass, so this alone never shows that geometry is coplanar.
bool planes_match(const Plane& a, const Plane& b);

/// Whether the face's plane matches `plane` and each of its vertices lies in it.
bool face_lies_in_plane(const Entities& entities, const Face& face, const Plane& plane);

}  // namespace qm
