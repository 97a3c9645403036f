#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/core/entities.h"

namespace qm {

/// The distinct points of a mesh on its way into a container. A position within `kTolerance` of a vertex of the
/// container becomes that vertex; else it joins the nearest earlier point that is as close. Points never move, so
/// welding does not chain.
class WeldedPoints {
 public:
  /// Names one of the points. Keys count up from 0.
  using Key = std::uint32_t;

  /// For about `expected` positions. All are welded before anything is added to `entities`.
  WeldedPoints(Entities& entities, std::size_t expected);

  Key weld(const Vec3& position);

  const Vec3& position(Key key) const { return points_[key].position; }

  /// The point's vertex; none while it has not been made.
  std::optional<VertexId> vertex(Key key) const { return points_[key].vertex; }

  /// The point's vertex, made now if need be.
  VertexId make_vertex(Key key);

 private:
  using Cell = std::array<std::int64_t, 3>;

  struct Point {
    Vec3 position;
    std::optional<VertexId> vertex;
    /// The point filed before this one in its bucket.
    std::optional<Key> next;
  };

  Key key_of_vertex(VertexId vertex);
  std::optional<Key> nearest_new_point(const Vec3& position) const;
  std::size_t bucket_of(const Cell& cell) const;

  Entities& entities_;
  std::vector<Point> points_;
  /// A hash grid of the points that the container did not have: the last one filed in each bucket.
  std::vector<std::optional<Key>> buckets_;
  std::unordered_map<VertexId, Key> vertex_keys_;
  /// Positions that joined a point a little way off. Their repeats go the same way, even if a nearer point has come.
  std::map<std::array<double, 3>, Key> displaced_;
};

}  // namespace qm
