#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "geom/vec.h"
#include "model/core/entities.h"

namespace qm {

/// The most edges of a planar chain, and the most corners of a loop that is offset.
inline constexpr std::size_t kMaxChainLength = 5000;

/// The course of edges that follow each other in one plane.
struct PlanarChain {
  std::vector<Vec3> points;  ///< A closed chain does not repeat its first.
  Vec3 normal;               ///< A unit vector whose largest component is positive.
  bool closed = false;

  bool operator==(const PlanarChain&) const = default;
};

/// The chain that `edges` form, in the order of `order_curve_chain`. A straight one gets its most level plane. None
/// when they branch, fall apart, leave their plane or are too many.
std::optional<PlanarChain> edge_chain(const Entities& entities, const std::set<EdgeId>& edges);

}  // namespace qm
