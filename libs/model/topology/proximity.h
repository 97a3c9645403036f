#pragma once

#include <optional>
#include <vector>

#include "base/function_ref.h"
#include "geom/aabb.h"
#include "model/core/entities.h"
#include "model/core/tolerances.h"

// What lies near a place, answered through the container's spatial index. Lists are ascending, without repeats.

namespace qm {

/// The faces whose bounds meet `box` grown by `margin`.
std::vector<FaceId> index_query_box(const Entities& entities, const Aabb& box, double margin);

/// A box round every face, perhaps a little too large.
Aabb faces_bounds(const Entities& entities);

/// Every edge that passes within `kLooseTolerance` of the segment, and some that do not: test them yourself.
std::vector<EdgeId> index_query_segment(const Entities& entities, Vec3 p, Vec3 q);

/// Every face whose bounds the segment meets, and some that it does not: test them yourself.
std::vector<FaceId> index_query_segment_faces(const Entities& entities, Vec3 p, Vec3 q);

/// The vertices within `tolerance` of the segment.
std::vector<VertexId> index_query_segment_within(const Entities& entities, Vec3 p, Vec3 q, double tolerance);

/// The vertices in `box` grown by `margin`.
std::vector<VertexId> vertices_near_box(const Entities& entities, const Aabb& box, double margin);

/// The nearest vertex within `distance` of the point; of equally near ones, the oldest.
std::optional<VertexId> find_vertex_at(const Entities& entities, Vec3 point, double distance = kTolerance);

/// The oldest face that passes `wanted` and whose bounds come within `kLooseTolerance` of the point.
std::optional<FaceId> first_face_near(const Entities& entities, Vec3 point, FunctionRef<bool(const Face&)> wanted);

/// The oldest face that has the point inside it, clear of its edges. Given a direction, a face that is not turned
/// against it is preferred.
std::optional<FaceId> face_at_point(const Entities& entities, Vec3 point, std::optional<Vec3> facing = std::nullopt);

}  // namespace qm
