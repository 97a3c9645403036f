#pragma once

#include <cstddef>
#include <set>

#include "model/core/entities.h"

// Making the faces that share edges read as one surface.

namespace qm {

/// Reverses the faces that hang together with a seed until they face the way it does, and returns how many it turned.
/// Only edges between exactly two faces are crossed.
ModelResult<std::size_t> orient_faces(Entities& entities, const std::set<FaceId>& seeds);

/// Which edges are softened.
struct SofteningRule {
  double max_angle = 20;  ///< Degrees between the normals of an edge's two faces.
  bool smooth = true;     ///< The faces are also shaded as one across a soft edge.
  bool coplanar = false;  ///< Edges between coplanar faces count too.
};

struct SofteningCounts {
  std::size_t softened = 0;
  std::size_t hardened = 0;
};

/// Makes each of `edges` that lies between exactly two faces soft or hard, as `rule` says.
SofteningCounts soften_by_angle(Entities& entities, const std::set<EdgeId>& edges, const SofteningRule& rule);

}  // namespace qm
