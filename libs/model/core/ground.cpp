/*
 * Checks a terrain mesh, comparing its two counts first so that they bound the work of the scans
 * that follow.
 */
#include "model/core/ground.h"

#include <algorithm>
#include <cstddef>

#include "model/core/tolerances.h"

namespace qm {
namespace {

constexpr std::size_t kMaxGroundPositions = 1'000'000;
constexpr std::size_t kMaxGroundTriangles = 2'000'000;

}  // namespace

ModelResult<> check_ground(const Ground& ground) {
  if (ground.positions.size() > kMaxGroundPositions || ground.triangles.size() > kMaxGroundTriangles) {
    return fail(ModelError::out_of_range());
  }
  if (!std::ranges::all_of(ground.positions, is_in_range)) return fail(ModelError::non_finite());
  for (const auto& triangle : ground.triangles) {
    // Only the largest index needs testing: with 4 positions, {0, 1, 3} passes and {0, 1, 4}
    // fails.
    if (std::ranges::max(triangle) >= ground.positions.size()) return fail(ModelError::out_of_range());
  }
  return {};
}

}  // namespace qm
