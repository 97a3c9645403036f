#pragma once

#include <span>
#include <vector>

#include "model/core/entities.h"

namespace qm {

struct FollowMeResult {
  /// The faces of the swept shape, ascending. On an open path the first is the profile, which closes its start.
  std::vector<FaceId> faces;
  /// Whether the path was a loop.
  bool closed = false;
};

/// Sweeps the face `profile` along `path`, one chain of edges in any order, starting where the path is nearest to the
/// profile. Corners are mitred, all faces look outward, and surfaces that follow a curve are smoothed.
ModelResult<FollowMeResult> follow_me_sweep(Entities& entities, FaceId profile, std::span<const EdgeId> path);

}  // namespace qm
