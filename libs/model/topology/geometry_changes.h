#pragma once

#include <vector>

#include "model/core/entities.h"

namespace qm {

/// The entities that have come, gone or changed their shape or place; paint and flags do not count. Each list ascends.
struct GeometryChanges {
  std::vector<VertexId> vertices;
  std::vector<EdgeId> edges;
  std::vector<FaceId> faces;
};

/// What has changed between two copies of a container, in time that grows with the change alone.
GeometryChanges geometry_changes(const Entities& now, const Entities& earlier);

}  // namespace qm
