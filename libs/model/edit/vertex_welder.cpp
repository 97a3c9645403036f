#include "model/edit/vertex_welder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/numeric.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

/// A cell is four times as wide as the tolerance. Points stand further apart than the tolerance, so a cell holds a few
/// dozen at most: with cells of 1/64 inch, a file of points a little over the tolerance apart had each new point
/// measured against thousands.
constexpr double kCellsPerInch = 1 / (4 * kTolerance);

/// The cell walls are kept away from round coordinates, where a search would have to look into eight cells.
constexpr double kCellShift = 0.37;

/// Below this a scaled coordinate's fraction tells within `kReachRounding` how near it lies to its cell's walls.
constexpr double kFractionRange = 0x1p40;
constexpr double kReachRounding = 0x1p-10;
/// How far the tolerance reaches in cells, with room for the rounding of the scaled coordinates.
constexpr double kReach = kTolerance * kCellsPerInch + kReachRounding;

/// Points per slot that the table may hold: fuller, its runs grow long; emptier, it takes more of the caches.
constexpr double kMaxLoad = 0.8;

/// Beyond this a cell number is no longer the truncation of a double, which has no fraction there.
constexpr double kPlainRange = 0x1p52;

/// The floor of a number well inside the range of the cells is its truncation, less one below a negative fraction:
/// without a call into the maths library, which is most of the cost of a lookup.
std::int64_t plain_floor(double cell) {
  const auto truncated = static_cast<std::int64_t>(cell);
  return truncated - static_cast<std::int64_t>(static_cast<double>(truncated) > cell);
}

std::int64_t cell_index(double cell) {
  return std::abs(cell) < kPlainRange ? plain_floor(cell) : saturating_cast<std::int64_t>(std::floor(cell));
}

std::array<std::int64_t, 3> cell_of(const Vec3& point) {
  const double x = point.x * kCellsPerInch + kCellShift;
  const double y = point.y * kCellsPerInch + kCellShift;
  const double z = point.z * kCellsPerInch + kCellShift;
  if (std::abs(x) < kPlainRange && std::abs(y) < kPlainRange && std::abs(z) < kPlainRange) {
    return {plain_floor(x), plain_floor(y), plain_floor(z)};
  }
  return {cell_index(x), cell_index(y), cell_index(z)};
}

std::uint64_t hash_of(const std::array<std::int64_t, 3>& cell) {
  constexpr std::uint64_t kMix = 0x9e3779b97f4a7c15;
  std::uint64_t hash = static_cast<std::uint64_t>(cell[0]) * kMix;
  hash = (hash ^ (hash >> 32) ^ static_cast<std::uint64_t>(cell[1])) * kMix;
  hash = (hash ^ (hash >> 32) ^ static_cast<std::uint64_t>(cell[2])) * kMix;
  return hash ^ (hash >> 32);
}

}  // namespace

VertexWelder::VertexWelder(std::size_t expected)
    : marks_(std::bit_ceil(expected + expected / 4 + 2)), points_(marks_.size()) {
  positions_.reserve(expected);
}

VertexWelder::Lookup VertexWelder::lookup_of(const Vec3& position) {
  const Cell cell = cell_of(position);
  return {cell, hash_of(cell)};
}

VertexWelder::Lookup VertexWelder::look_ahead(const Vec3& position) const {
  const Lookup lookup = lookup_of(position);
  const std::size_t at = lookup.hash & (marks_.size() - 1);
  __builtin_prefetch(&marks_[at]);
  __builtin_prefetch(&points_[at]);
  return lookup;
}

std::uint32_t VertexWelder::insert(const Vec3& position, const Lookup& lookup) {
  // Most positions repeat a point exactly, as the corners of a mesh's triangles do. No other point is nearer, and
  // points lie further apart than the tolerance, so the point's own cell settles it.
  const auto& [cell, hash] = lookup;
  const std::size_t mask = marks_.size() - 1;
  const std::uint8_t mark = mark_of(hash);
  // By distance, then by age.
  std::pair best{kTolerance * kTolerance, kNone};
  std::size_t at = hash & mask;
  for (; marks_[at] != 0; at = (at + 1) & mask) {
    if (marks_[at] != mark) continue;
    const std::uint32_t point = points_[at];
    if (positions_[point] == position) return point;
    best = std::min(best, {distance_squared(positions_[point], position), point});
  }
  search_neighbours(cell, position, best);
  if (best.second != kNone) {
    return displaced_.try_emplace({position.x, position.y, position.z}, best.second).first->second;
  }
  const auto index = static_cast<std::uint32_t>(positions_.size());
  positions_.push_back(position);
  marks_[at] = mark;
  points_[at] = index;
  if (positions_.size() > kMaxLoad * static_cast<double>(marks_.size())) grow();
  return index;
}

void VertexWelder::search_cell(const Cell& cell, const Vec3& position, std::pair<double, std::uint32_t>& best) const {
  const std::uint64_t hash = hash_of(cell);
  const std::size_t mask = marks_.size() - 1;
  const std::uint8_t mark = mark_of(hash);
  for (std::size_t at = hash & mask; marks_[at] != 0; at = (at + 1) & mask) {
    if (marks_[at] == mark) best = std::min(best, {distance_squared(positions_[points_[at]], position), points_[at]});
  }
}

void VertexWelder::search_neighbours(const Cell& cell, const Vec3& position,
                                     std::pair<double, std::uint32_t>& best) const {
  // The cells within reach lie from `low` to `high`: the own cell, and on each axis the next one on a side whose
  // wall is nearer than the tolerance. A cell searched in vain costs time, never a result.
  Cell low = cell;
  Cell high = cell;
  const std::array scaled{position.x * kCellsPerInch + kCellShift, position.y * kCellsPerInch + kCellShift,
                          position.z * kCellsPerInch + kCellShift};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (!(std::abs(scaled[axis]) < kFractionRange)) {
      const Vec3 reach{kTolerance, kTolerance, kTolerance};
      low = cell_of(position - reach);
      high = cell_of(position + reach);
      break;
    }
    const double fraction = scaled[axis] - static_cast<double>(cell[axis]);
    if (fraction < kReach) --low[axis];
    if (fraction >= 1 - kReach) ++high[axis];
  }
  if (low == high) return;
  for (std::int64_t x = low[0];; ++x) {
    for (std::int64_t y = low[1];; ++y) {
      for (std::int64_t z = low[2];; ++z) {
        const Cell other{x, y, z};
        if (other != cell) search_cell(other, position, best);
        if (z == high[2]) break;
      }
      if (y == high[1]) break;
    }
    if (x == high[0]) break;
  }
}

void VertexWelder::grow() {
  marks_.assign(2 * marks_.size(), 0);
  points_.resize(marks_.size());
  const std::size_t mask = marks_.size() - 1;
  for (std::uint32_t point = 0; point < positions_.size(); ++point) {
    const std::uint64_t hash = hash_of(cell_of(positions_[point]));
    std::size_t at = hash & mask;
    while (marks_[at] != 0) at = (at + 1) & mask;
    marks_[at] = mark_of(hash);
    points_[at] = point;
  }
}

}  // namespace qm
