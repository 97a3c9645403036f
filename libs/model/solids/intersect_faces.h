#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/core/entity_set.h"
#include "model/core/instance_path.h"
#include "model/core/model.h"

namespace qm {

/// What the chosen faces are intersected with.
enum class IntersectMode {
  WithModel,
  WithSelection,  ///< Each other.
  WithContext,    ///< The open container and all that is nested in it.
};

struct IntersectResult {
  std::vector<EdgeId> edges;  ///< The new ones.
  std::size_t segments = 0;   ///< The cuts found.
  std::uint64_t pairs = 0;    ///< The pairs of faces that came into question.
};

/// Draws, in the container at the end of `open_path`, the lines along which the chosen faces of that container and
/// the faces within its chosen instances meet others. Two faces of one closed group are never cut against each other.
ModelResult<IntersectResult> intersect_faces(Model& model, const InstancePath& open_path, const EntitySet& chosen,
                                             IntersectMode mode);

}  // namespace qm
