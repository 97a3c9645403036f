#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/core/entities.h"
#include "model/edit/vertex_welder.h"

namespace qm {

/// The distinct points of a mesh on its way into a container. A position within `kTolerance` of a vertex of the
/// container becomes that vertex; the others are welded to each other.
class WeldedPoints {
 public:
  /// Names one of the points. Keys count up from 0.
  using Key = std::uint32_t;

  /// For about `expected` positions. All are welded before anything is added to `entities`.
  WeldedPoints(Entities& entities, std::size_t expected);

  Key weld(const Vec3& position) { return weld(position, VertexWelder::lookup_of(position)); }

  /// The same with the position's lookup, made a few positions before by `look_ahead`.
  Key weld(const Vec3& position, const VertexWelder::Lookup& lookup);

  VertexWelder::Lookup look_ahead(const Vec3& position) const { return new_points_.look_ahead(position); }

  /// A point of its own for a position that lies further than `kTolerance` from all others, as a welded mesh's do,
  /// going into a container without vertices: what `weld` would give, without a search.
  Key add_apart(const Vec3& position);

  /// How many points there are: keys run below it.
  std::size_t size() const { return points_.size(); }

  const Vec3& position(Key key) const { return points_[key].position; }

  /// The point's vertex; none while it has not been made.
  std::optional<VertexId> vertex(Key key) const { return points_[key].vertex; }

  /// The point's vertex, made now if need be.
  VertexId make_vertex(Key key);

 private:
  struct Point {
    Vec3 position;
    std::optional<VertexId> vertex;
  };

  Key key_of_vertex(VertexId vertex);

  Entities& entities_;
  std::vector<Point> points_;
  /// The points that the container did not have, and the key of each.
  VertexWelder new_points_;
  std::vector<Key> new_keys_;
  std::unordered_map<VertexId, Key> vertex_keys_;
};

}  // namespace qm
