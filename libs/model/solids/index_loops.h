#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// A closed loop as indices into a list of points; the first is not repeated at the end.
using IndexLoop = std::vector<std::uint32_t>;

/// The points of the loop, in its order, from the `points` that its indices name.
inline std::vector<Vec3> positions_of(std::span<const Vec3> points, const IndexLoop& loop) {
  std::vector<Vec3> all;
  for (const std::uint32_t key : loop) all.push_back(points[key]);
  return all;
}

/// Takes out repeated points and the spikes where the loop runs to a point and straight back.
void clean_index_loop(IndexLoop& loop);

/// Cuts a loop wherever it passes a point twice. Each loop of the answer is clean and has three points or more.
std::vector<IndexLoop> split_index_loop(IndexLoop loop);

/// Draws the sides no longer than `reach` together into one point, in all loops at once, and says for each point the
/// one that now stands for it: of two joined points, the one listed first. Each loop faces the way of its normal. A
/// side longer than `always` is left where drawing it together would fold loops onto each other. Joining can
/// bring the ends of another side within reach, and that side is drawn together too.
std::vector<std::uint32_t> join_short_sides(std::span<const Vec3> points, std::span<IndexLoop* const> loops,
                                            std::span<const Vec3> normals, double reach, double always);

}  // namespace qm
