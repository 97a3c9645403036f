#pragma once

#include <optional>
#include <vector>

#include "geom/box_tree.h"
#include "model/core/walk.h"
#include "model/solids/face_polygon.h"

// Faces from anywhere in the nesting of a model, hidden ones too, brought into one frame.

namespace qm {

struct PlacedFace {
  InstancePath path;  ///< From the root to its container.
  FaceId face;
  FacePolygon polygon;
  Aabb bounds;
};

/// A face of the visited container; none when it has no plane there.
std::optional<PlacedFace> make_placed_face(const Visit& visit, FaceId face);

/// Appends all faces at and below `start`, in the order of the walk.
void gather_faces(const Model& model, const Visit& start, std::vector<PlacedFace>& faces);

/// Those of them whose bounds come within `kTolerance` of one of the `boxes`, without looking at the others.
std::vector<PlacedFace> gather_faces_near(const Model& model, const Visit& start, const BoxTree& boxes);

}  // namespace qm
