#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/error.h"
#include "geom/mat.h"
#include "infer/inference_result.h"
#include "json/fwd.h"
#include "model/core/ids.h"
#include "model/core/owner.h"
#include "model/terrain/terrain_mesh.h"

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

/// Open-context points in the terrain's frame, seen from above.
std::vector<Vec2> plan_in_frame(const TerrainFrame& frame, std::span<const Vec3> points);

/// A horizontal length of the open context in the terrain's frame.
double transform_axis_scale(const TerrainFrame& frame, double length);

/// A height change of the open context in the terrain's frame.
double transform_height(const TerrainFrame& frame, double height);

/// Which way a length that the user gives runs: along the ground, or upright (a thickness, a depth, a height).
enum class Lying { Plan, Upright };

/// A length of the open context in the terrain's frame: a plan length by the group's scale along the open context's
/// x, an upright one by its height scale, so that what is built stands as high as asked however the group is
/// stretched.
double transform_length(const TerrainFrame& frame, double length, Lying lying);

/// The open context's length of a vertical inch of the terrain's frame.
double frame_height_scale(const TerrainFrame& frame);

/// The length in the open context of a plan line of the terrain's frame; a closed line runs back to its first point.
double open_context_length(const TerrainFrame& frame, std::span<const Vec2> line, bool closed);

/// The true area in the open context of a surface in the terrain's frame.
double open_context_surface_area(const TerrainFrame& frame, const TerrainMesh& surface);

/// The terrain group as "i3", or null for the open context.
Json entity_ref_json_or_null(const TerrainFrame& frame);

}  // namespace qm
