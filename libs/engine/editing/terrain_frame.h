#pragma once

#include <optional>

#include "engine/error.h"
#include "geom/mat.h"
#include "infer/inference_result.h"
#include "json/fwd.h"
#include "model/core/ids.h"
#include "model/core/owner.h"

// A terrain resolved for editing: the container that holds its faces and the transform between the terrain's own
// frame and the open context. Commands and tools carry points and lengths in through it and edit there.

namespace qm {

struct Session;

struct TerrainFrame {
  Owner owner;
  /// The terrain group in the open context; none when the open context is the terrain itself.
  std::optional<InstanceId> instance;
  Mat4 transform;  ///< From the terrain's frame to the open context.
  Mat4 inverse;
};

/// The frame of a terrain group directly in the open context: unlocked, upright and invertible.
EngineResult<TerrainFrame> terrain_frame(const Session& session, InstanceId instance);

/// The terrain that holds a picked face: the open context itself, or a terrain group directly in it.
std::optional<TerrainFrame> resolve_terrain_frame(const Session& session, const IndexSource& face);

/// The frame of the open context as its own terrain.
TerrainFrame open_context_frame(const Session& session);

/// An open-context point in the terrain's frame.
Vec3 transform_point(const TerrainFrame& frame, const Vec3& point);

/// A horizontal length of the open context in the terrain's frame.
double transform_axis_scale(const TerrainFrame& frame, double length);

/// The open context's length of one inch of the terrain's frame.
double frame_length_scale(const TerrainFrame& frame);

/// A height change of the open context in the terrain's frame.
double transform_height(const TerrainFrame& frame, double height);

/// The terrain group as "i3", or null for the open context.
Json entity_ref_json_or_null(const TerrainFrame& frame);

}  // namespace qm
