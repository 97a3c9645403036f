#pragma once

#include <map>
#include <optional>
#include <span>
#include <vector>

#include "model/core/entities.h"
#include "model/topology/half_edge.h"
#include "model/topology/lookups.h"

// Turns the closed loops of a plane's edges into faces with holes.

namespace qm {

/// A face taken out of its container, with all that is needed to build faces in its place.
struct DetachedFace {
  FaceId id;
  FaceAttrs attrs;
  Plane plane;
  FacePoints points;
  /// One for each use, in the order of the loops, each with the face on its left in the canonical plane.
  std::vector<HalfEdge> half_edges;

  /// Whether the point lay in the face, clear of its edges.
  bool covers(const Vec3& point) const;
};

struct FaceBuildResult {
  /// The new faces, in the order they were made.
  std::vector<FaceId> created;
  /// The faces that were taken out for them.
  std::vector<FaceId> removed;
  /// For a new face, the detached face whose place it took.
  std::map<FaceId, FaceId> origin;
};

/// Adds `more` to `total`.
void extend_faces_result(FaceBuildResult& total, const FaceBuildResult& more);

/// Removes the face and returns it as seen along the canonical form of the normal `reference`.
std::optional<DetachedFace> detach_face(Entities& entities, FaceId face, Vec3 reference);

/// Makes a face of the region that each half-edge has on its left in the canonical form of `plane`, where the half-edge
/// is on the region's outer boundary and the region has no face yet. Loops of edges within it become its holes.
/// A face in the place of a detached one takes its attributes and its facing; any
/// other faces as its coplanar neighbour does, or else along the canonical normal, or down when it lies on the ground.
FaceBuildResult faces_from_loops_on_plane(Entities& entities, const Plane& plane, std::span<const HalfEdge> starts,
                                          std::span<const DetachedFace> detached);

/// The same, after which every other region within the detached faces gets a face too, so that no area is lost.
FaceBuildResult rebuild_faces_on_plane(Entities& entities, const Plane& plane, std::span<const HalfEdge> starts,
                                       std::span<const DetachedFace> detached);

}  // namespace qm
