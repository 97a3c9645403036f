#pragma once

#include <optional>
#include <span>

#include "infer/inference_engine.h"
#include "infer/inference_index.h"
#include "infer/sight.h"

namespace qm {

/// A result for a point of a placed container, which says so when that is a group or component below the open one.
InferenceResult result_in(const InferenceIndex& index, PlacementId placement, std::optional<EntityId> entity,
                          const Vec3& point, InferenceKind kind);

/// The best of the ends, middles, centres, guide points and crossings that are visible under the pointer.
std::optional<InferenceResult> best_snap_point(const InferenceIndex& index, const Sight& sight, const NearRay& near,
                                               std::span<const RecentCentre> recent_centres);

}  // namespace qm
