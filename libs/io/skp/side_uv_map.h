#pragma once

#include <array>
#include <optional>
#include <span>

#include "geom/vec.h"
#include "model/core/entity_records.h"
#include "skp/objects.h"

// The texture map of a face side of a .skp file, which gives it as a projective matrix from texture coordinates to
// coordinates in the face's plane.
namespace qm {

/// The texture coordinates that the matrix `h`, stored column by column, carries to the point `p`, whose plane
/// coordinates are its dot products with the plane axes `a` and `b`; none when no finite preimage exists.
std::optional<Vec2> plane_point_to_uv(const std::array<double, 9>& h, const Vec3& a, const Vec3& b, const Vec3& p);

/// Two unit axes across `direction`; none when it has no direction.
std::optional<std::pair<Vec3, Vec3>> projection_basis(const Vec3& direction);

/// The map of one side, from the face's unit normal and the points of its outer loop; none when it cannot be had.
std::optional<UvMap> skp_side_uv_map(const SkpTextureSide& side, const Vec3& normal, std::span<const Vec3> outer);

}  // namespace qm
