#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/core/entities.h"

// Whether a face is sound. Each check reports the first fault it finds.

namespace qm {

/// A loop given by its corners, for a face that need not be stored yet. The two lists run in step.
struct LoopCorners {
  std::vector<VertexId> vertices;
  std::vector<Vec3> points;
};

/// The corners of the outer loop, then of each hole.
std::vector<LoopCorners> face_corners(const Entities& entities, const Face& face);

/// At least three existing edges, each beginning where the one before it ends.
ModelResult<> check_loop(const Entities& entities, const Loop& loop);

/// Closed loops, linked with their edges, that pass `validate_face_loops`; and an id of at most `id_limit`.
ModelResult<> check_face(const Entities& entities, FaceId id, const Face& face, std::uint64_t id_limit = UINT64_MAX);

/// Loops, the outer one first, that lie in the plane, wind the right way, enclose an area and do not cross.
/// The error is a phrase to follow the face's name, such as "has zero area".
Result<void, std::string> validate_face_loops(const Plane& plane, std::span<const LoopCorners> loops);

/// Sides that share a vertex, or touch within `kTolerance` of an end, do not cross.
bool loops_free_of_crossings(std::span<const LoopCorners> loops);

/// The lowest edge that the face's loops use more than once.
std::optional<EdgeId> repeated_edge(const Face& face);

/// Removes the face if it fails `check_face`. True when it is there afterwards.
bool keep_face_if_valid(Entities& entities, FaceId face);

}  // namespace qm
