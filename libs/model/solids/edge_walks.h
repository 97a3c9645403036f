#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom/segment.h"
#include "model/core/entities.h"

// How the faces of a surface walk its edges. Around a closed surface each edge is walked as often one way as the other,
// and where more than two faces meet at an edge they take turns doing so, turning about it.

namespace qm {

/// How often the faces walk an edge along its direction and against it.
struct EdgeWalks {
  int forward = 0;
  int backward = 0;

  /// Positive when the edge is walked along more often than against.
  int balance() const { return forward - backward; }

  /// As the two faces of a closed surface walk an edge.
  bool once_each_way() const { return forward == 1 && backward == 1; }
};

/// For each edge that a face walks.
std::unordered_map<EdgeId, EdgeWalks> edge_walks(const Entities& entities);

/// One face's walk along an edge.
struct EdgeWalk {
  std::size_t face = 0;  ///< As the caller numbers faces.
  Vec3 normal;           ///< Of the face's plane.
  bool reversed = false;
  /// From the edge into the face, as the corners of the face beside it lie; zero where none is known.
  Vec3 leaving{};
};

/// The way from a walk `from` to `to` along a side of a face into the face, as its corners `before` the walk and
/// `after` it lie; zero where either lies off the way that the face's plane (by `normal`) leaves the side.
Vec3 way_into_face(const Vec3& normal, const Vec3& from, const Vec3& to, const Vec3& before, const Vec3& after);

/// The face's walk along each edge of its loops, in order, with the way that the corners beside it leave the edge.
/// `number` is the face's.
std::vector<std::pair<EdgeId, EdgeWalk>> walks_of_face(const Entities& entities, const Face& face, std::size_t number);

/// Puts the walks of `edge` in the order in which their faces leave it, turning about it, and tells whether they take
/// turns walking it one way and the other. Where a face is bent by a hair, two faces can leave the edge alike by their
/// planes while their points part them: so the way a face leaves is told by its corners beside the edge, where that
/// lies within a few degrees of its plane's way. Two neighbours that walk it the same way fold over each other there.
/// Of faces that leave it alike, one that walks it along comes before one that walks it against, so two back to back
/// take turns; otherwise the earlier comes first.
bool take_turns_around(const Segment& edge, std::vector<EdgeWalk>& walks);

/// The same for the faces of the container along one of its edges.
bool faces_take_turns(const Entities& entities, EdgeId edge);

}  // namespace qm
