#pragma once

#include <compare>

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
