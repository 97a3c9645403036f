#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// The terrain's shape, kept while the garden is shown as a flat plan.
struct Ground {
  std::vector<Vec3> positions;
  std::vector<std::array<std::uint32_t, 3>> triangles;  ///< Indices into `positions`.
  bool operator==(const Ground&) const = default;
};

}  // namespace qm
