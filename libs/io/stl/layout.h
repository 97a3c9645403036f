#pragma once

#include <array>
#include <cstddef>

#include "geom/vec3f.h"

// A binary STL file is a header, the number of triangles, and for each its normal, its corners and two spare bytes.
namespace qm {

using StlTriangle = std::array<Vec3f, 3>;

inline constexpr std::size_t kStlHeaderBytes = 80;
inline constexpr std::size_t kStlFirstRecord = 84;
inline constexpr std::size_t kStlRecordBytes = 50;

}  // namespace qm
