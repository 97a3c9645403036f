#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "geom/vec.h"
#include "model/core/model_error.h"

namespace qm {

/// The terrain's shape, kept while the garden is shown as a flat plan.
struct Ground {
  std::vector<Vec3> positions;
  std::vector<std::array<std::uint32_t, 3>> triangles;  ///< Indices into `positions`.
  bool operator==(const Ground&) const = default;
};

/// Checks the mesh's size, its coordinates and its indices, in that order.
ModelResult<> check_ground(const Ground& ground);

}  // namespace qm
