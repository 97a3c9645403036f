#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "geom/error.h"
#include "geom/polygon.h"
#include "geom/vec.h"

namespace qm {

/// A triangle as three indices into a list of points, counter-clockwise.
using TriangleIndices = std::array<std::uint32_t, 3>;

/// The most points, those of the holes included, that a polygon may have to be triangulated.
inline constexpr std::size_t kMaxPolygonPoints = 200'000;

/// Cuts a 2D polygon into triangles. The indices count the outer loop's points first and then each hole's, in order.
/// Loops may be wound either way; repeated points and holes without area are passed over. A polygon that crosses
/// itself is no error, but its triangles may not cover it.
Result<std::vector<TriangleIndices>, GeomError> triangulate_core(std::span<const Vec2> outer,
                                                                 std::span<const std::vector<Vec2>> holes = {});

/// The same for a polygon in space: its triangles run counter-clockwise about `normal`.
Result<std::vector<TriangleIndices>, GeomError> triangulate_polygon(std::span<const Vec3> outer, HoleLoops holes,
                                                                    const Vec3& normal);

/// The points of a polygon in the order in which its triangles count them.
std::vector<Vec3> polygon_points(std::span<const Vec3> outer, HoleLoops holes);

}  // namespace qm
