/*
 * Maps positions to keys of distinct points, and keys to vertices on demand. `weld` prefers a
 * vertex that the container already has and otherwise asks the welder for a new point. Nothing
 * enters the container until `make_vertex`, which adds a vertex once for each point and does not
 * note it in `vertex_keys_`; welding its position afterwards would find that vertex and give it a
 * second key.
 */
#include "model/edit/welded_points.h"

#include "base/check.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {

WeldedPoints::WeldedPoints(Entities& entities, std::size_t expected) : entities_(entities), new_points_(expected) {
  points_.reserve(expected);
  new_keys_.reserve(expected);
}

WeldedPoints::Key WeldedPoints::weld(const Vec3& position, const VertexWelder::Lookup& lookup) {
  if (!entities_.vertices.empty()) {
    if (const std::optional<VertexId> vertex = find_vertex_at(entities_, position)) return key_of_vertex(*vertex);
  }
  const std::uint32_t index = new_points_.insert(position, lookup);
  // An index one past the known ones means a new point. Its key may be larger than the index,
  // since vertices of the container take keys from the same count.
  if (index == new_keys_.size()) {
    new_keys_.push_back(static_cast<Key>(points_.size()));
    points_.push_back({position, std::nullopt});
  }
  return new_keys_[index];
}

WeldedPoints::Key WeldedPoints::add_apart(const Vec3& position) {
  QM_CHECK(entities_.vertices.empty() && new_keys_.empty());
  points_.push_back({position, std::nullopt});
  return static_cast<Key>(points_.size() - 1);
}

VertexId WeldedPoints::make_vertex(Key key) {
  Point& point = points_[key];
  if (!point.vertex) point.vertex = insert_vertex(entities_, point.position);
  return *point.vertex;
}

WeldedPoints::Key WeldedPoints::key_of_vertex(VertexId vertex) {
  const auto [entry, is_new] = vertex_keys_.try_emplace(vertex, static_cast<Key>(points_.size()));
  if (is_new) points_.push_back({entities_.vertices.at(vertex).position, vertex});
  return entry->second;
}

}  // namespace qm
