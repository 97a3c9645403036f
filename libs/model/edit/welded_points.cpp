#include "model/edit/welded_points.h"

#include <bit>
#include <cmath>
#include <utility>

#include "base/numeric.h"
#include "model/core/tolerances.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

constexpr double kCellsPerInch = 64;

/// The cell walls are kept away from round coordinates, where a search would have to look into eight cells.
constexpr double kCellShift = 0.37;

std::array<std::int64_t, 3> cell_of(const Vec3& point) {
  const auto index = [](double at) {
    return saturating_cast<std::int64_t>(std::floor(at * kCellsPerInch + kCellShift));
  };
  return {index(point.x), index(point.y), index(point.z)};
}

}  // namespace

WeldedPoints::WeldedPoints(Entities& entities, std::size_t expected)
    : entities_(entities), buckets_(std::bit_ceil(expected + 1)) {}

WeldedPoints::Key WeldedPoints::weld(const Vec3& position) {
  if (!entities_.vertices.empty()) {
    if (const std::optional<VertexId> vertex = find_vertex_at(entities_, position)) return key_of_vertex(*vertex);
  }
  if (const std::optional<Key> near = nearest_new_point(position)) {
    if (points_[*near].position == position) return *near;
    return displaced_.try_emplace({position.x, position.y, position.z}, *near).first->second;
  }
  const auto key = static_cast<Key>(points_.size());
  points_.push_back({position, std::nullopt, std::exchange(buckets_[bucket_of(cell_of(position))], key)});
  return key;
}

VertexId WeldedPoints::make_vertex(Key key) {
  Point& point = points_[key];
  if (!point.vertex) point.vertex = insert_vertex(entities_, point.position);
  return *point.vertex;
}

WeldedPoints::Key WeldedPoints::key_of_vertex(VertexId vertex) {
  const auto [entry, is_new] = vertex_keys_.try_emplace(vertex, static_cast<Key>(points_.size()));
  if (is_new) points_.push_back({entities_.vertices.at(vertex).position, vertex, std::nullopt});
  return entry->second;
}

std::optional<WeldedPoints::Key> WeldedPoints::nearest_new_point(const Vec3& position) const {
  const Vec3 reach{kTolerance, kTolerance, kTolerance};
  const Cell low = cell_of(position - reach);
  const Cell high = cell_of(position + reach);
  constexpr Key kNone = ~Key{0};
  // By distance, then by age.
  std::pair best{kTolerance * kTolerance, kNone};
  for (std::int64_t x = low[0]; x <= high[0]; ++x) {
    for (std::int64_t y = low[1]; y <= high[1]; ++y) {
      for (std::int64_t z = low[2]; z <= high[2]; ++z) {
        for (std::optional<Key> key = buckets_[bucket_of({x, y, z})]; key; key = points_[*key].next) {
          best = std::min(best, {distance_squared(points_[*key].position, position), *key});
        }
      }
    }
  }
  return best.second == kNone ? std::nullopt : std::optional(best.second);
}

std::size_t WeldedPoints::bucket_of(const Cell& cell) const {
  std::uint64_t hash = 0;
  for (const std::int64_t index : cell) {
    hash = (hash ^ static_cast<std::uint64_t>(index)) * 0x9e3779b97f4a7c15;
    hash ^= hash >> 32;
  }
  return hash & (buckets_.size() - 1);
}

}  // namespace qm
