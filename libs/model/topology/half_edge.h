#pragma once

#include <compare>
#include <cstddef>
#include <functional>

#include "model/core/ids.h"

namespace qm {

/// An edge taken in one direction. The region that it bounds lies on its left, seen against the plane's normal.
struct HalfEdge {
  EdgeId edge;
  VertexId from;
  VertexId to;

  HalfEdge opposite() const { return {edge, to, from}; }

  friend auto operator<=>(const HalfEdge&, const HalfEdge&) = default;
};

}  // namespace qm

template <>
struct std::hash<qm::HalfEdge> {
  std::size_t operator()(const qm::HalfEdge& half) const noexcept {
    return 2 * half.edge.value + (half.from < half.to);
  }
};
