/*
 * Lists a box's edges as pairs of corners whose numbers differ in one bit.
 */
#pragma once

#include <array>

#include "geom/aabb.h"
#include "geom/segment.h"

namespace qm {

/// The twelve edges of a box.
constexpr std::array<Segment, 12> box_edges(const Aabb& box) {
  std::array<Segment, 12> edges;
  std::size_t count = 0;
  for (unsigned corner = 0; corner < 8; ++corner) {
    for (const unsigned axis_bit : {1u, 2u, 4u}) {
      // Starting only where the bit is clear gives each edge once: 8 * 3 / 2 = 12.
      if (!(corner & axis_bit)) edges[count++] = {box.corner(corner), box.corner(corner | axis_bit)};
    }
  }
  return edges;
}

}  // namespace qm
