#include "model/edit/vertex_welder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/numeric.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

constexpr double kCellsPerInch = 64;

/// The cell walls are kept away from round coordinates, where a search would have to look into eight cells.
constexpr double kCellShift = 0.37;

std::array<std::int64_t, 3> cell_of(const Vec3& point) {
  // The floor of a number well inside the range of the cells is its truncation, less one below a negative fraction:
  // without a call into the maths library, which is most of the cost of a lookup.
  constexpr double kPlainRange = 0x1p52;
  const auto index = [](double at) {
    const double cell = at * kCellsPerInch + kCellShift;
    if (!(std::abs(cell) < kPlainRange)) return saturating_cast<std::int64_t>(std::floor(cell));
    const auto truncated = static_cast<std::int64_t>(cell);
    return static_cast<double>(truncated) > cell ? truncated - 1 : truncated;
  };
  return {index(point.x), index(point.y), index(point.z)};
}

}  // namespace

VertexWelder::VertexWelder(std::size_t expected) : buckets_(std::bit_ceil(expected + 1), kNone) {}

std::uint32_t VertexWelder::insert(const Vec3& position) {
  // Most positions repeat a point exactly, as the corners of a mesh's triangles do. No other point is nearer, and
  // points lie further apart than the tolerance, so the point's own cell settles it.
  const Cell cell = cell_of(position);
  for (std::uint32_t i = buckets_[bucket_of(cell)]; i != kNone; i = filed_before_[i]) {
    if (positions_[i] == position) return i;
  }
  if (const std::optional<std::uint32_t> near = nearest_point(position)) {
    if (positions_[*near] == position) return *near;
    return displaced_.try_emplace({position.x, position.y, position.z}, *near).first->second;
  }
  const auto index = static_cast<std::uint32_t>(positions_.size());
  positions_.push_back(position);
  filed_before_.push_back(std::exchange(buckets_[bucket_of(cell)], index));
  return index;
}

std::optional<std::uint32_t> VertexWelder::nearest_point(const Vec3& position) const {
  const Vec3 reach{kTolerance, kTolerance, kTolerance};
  const Cell low = cell_of(position - reach);
  const Cell high = cell_of(position + reach);
  // By distance, then by age.
  std::pair best{kTolerance * kTolerance, kNone};
  for (std::int64_t x = low[0]; x <= high[0]; ++x) {
    for (std::int64_t y = low[1]; y <= high[1]; ++y) {
      for (std::int64_t z = low[2]; z <= high[2]; ++z) {
        for (std::uint32_t i = buckets_[bucket_of({x, y, z})]; i != kNone; i = filed_before_[i]) {
          best = std::min(best, {distance_squared(positions_[i], position), i});
        }
      }
    }
  }
  return best.second == kNone ? std::nullopt : std::optional(best.second);
}

std::size_t VertexWelder::bucket_of(const Cell& cell) const {
  std::uint64_t hash = 0;
  for (const std::int64_t index : cell) {
    hash = (hash ^ static_cast<std::uint64_t>(index)) * 0x9e3779b97f4a7c15;
    hash ^= hash >> 32;
  }
  return hash & (buckets_.size() - 1);
}

}  // namespace qm
