#pragma once

#include <optional>
#include <span>

#include "geom/mat.h"
#include "geom/vec.h"
#include "model/core/entities.h"

// Placing textures on faces, and keeping them in place when faces move.

namespace qm {

/// A texture map as a user thinks of it: the default projection of a plane, shifted, turned and scaled.
struct UvPlacement {
  Vec3 origin;
  /// Radians, from the default u axis towards the default v axis.
  double rotation = 0;
  /// Along u and v. A larger scale makes the texture larger.
  Vec2 scale{1, 1};
};

/// The map of `placement` on a plane with this normal; none when it would not be valid.
std::optional<UvMap> uv_map_from_placement(const UvPlacement& placement, const Vec3& normal);

/// The placement of `map` on the plane through `point`, with its origin moved into that plane.
UvPlacement uv_map_placement(const UvMap& map, const Vec3& normal, const Vec3& point);

/// The map that comes closest to giving each of `points`, which lie in a plane with this normal, its `coords`.
/// None when the points, or the coordinates, lie on one line.
std::optional<UvMap> uv_map_from_coords(std::span<const Vec3> points, std::span<const Vec2> coords, const Vec3& normal);

/// Some of the two sides of a face.
struct FaceSides {
  bool front = false;
  bool back = false;
};

/// The sides that have a material.
FaceSides painted_sides(const FaceAttrs& attrs);

/// The maps that keep the textures of a face in place on it when `transform` moves it; `normal` is the face's before
/// the move. The sides in `create` get a map even if they had the default one. None when neither side has one.
std::optional<FaceUv> carry_face_uv_maps(const Vec3& normal, const SharedOptional<FaceUv>& uv, FaceSides create,
                                         const Mat4& transform);

/// Stores the map of one side of a face, or with none goes back to the default projection. It opens no edit.
ModelResult<> set_face_uv(Entities& entities, FaceId face, FaceSide side, const std::optional<UvMap>& map);

}  // namespace qm
