#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "geom/vec.h"
#include "model/core/entities.h"
#include "model/edit/weld_vertices.h"

// Folding cuts a face that a move has bent into flat pieces, along the triangles that it had before the move.
// Both steps run inside the caller's edit: `plan_face_folds` before the vertices move, `fold_face` after.

namespace qm {

/// The texture coordinates of the corners of a face.
using CornerCoords = std::map<VertexId, Vec2>;

/// What has to be known of a face from before a move to fold it afterwards.
struct FoldPlan {
  /// Each counter-clockwise about the face's normal.
  std::vector<std::array<VertexId, 3>> triangles;
  /// Empty for a side that has neither a material nor a texture map.
  CornerCoords front;
  CornerCoords back;
};

/// The triangles of a face over its corners, each counter-clockwise about its normal. Every corner is one of a
/// triangle's, those in line with their neighbours too, so that the triangles meet the edges around the face at every
/// vertex. None when the face is missing or cannot be cut.
std::optional<std::vector<std::array<VertexId, 3>>> face_corner_triangles(const Entities& entities, FaceId face);

/// The plans of `faces`. A face that is too large or cannot be triangulated gets none.
std::map<FaceId, FoldPlan> plan_face_folds(const Entities& entities, const std::set<FaceId>& faces);

/// Replaces `face` by the largest flat pieces that its planned triangles make now, and returns them.
ModelResult<std::vector<FaceId>> fold_face(Entities& entities, FaceId face, const FoldPlan& plan,
                                           const VertexRemap& remap = {});

/// Fits the face's texture maps so that `vertices` have the coordinates again that `plan` remembers for them.
void refit_face_uv(Entities& entities, FaceId face, std::span<const VertexId> vertices, const FoldPlan& plan);

}  // namespace qm
