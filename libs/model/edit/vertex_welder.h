#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// Turns positions into shared points: each joins the nearest earlier point within `kTolerance`, the older of two as
/// near, or else becomes a point. Points never move, so welding does not chain.
class VertexWelder {
 public:
  /// For about `expected` points, which must be fewer than 2^32. More grow the table as they come.
  explicit VertexWelder(std::size_t expected);

  /// The index of the position's point. Indices count up from 0.
  std::uint32_t insert(const Vec3& position);

  const std::vector<Vec3>& positions() const& { return positions_; }
  std::vector<Vec3> positions() && { return std::move(positions_); }

 private:
  using Cell = std::array<std::int64_t, 3>;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  /// Keeps in `best` the nearest of the cell's points within reach of the position, if nearer than what it holds.
  void search_cell(const Cell& cell, const Vec3& position, std::pair<double, std::uint32_t>& best) const;
  /// The same for the cells other than `cell` that lie within reach of the position.
  void search_neighbours(const Cell& cell, const Vec3& position, std::pair<double, std::uint32_t>& best) const;
  void grow();

  /// A filled slot's mark: bits of its cell's hash, which tell most other cells' points apart without a look at their
  /// positions. An empty slot's is 0.
  static std::uint8_t mark_of(std::uint64_t hash) { return static_cast<std::uint8_t>(0x80 | (hash >> 57)); }

  std::vector<Vec3> positions_;
  /// Open addressing by cell: the points of a cell lie in the run of filled slots from the cell's own slot on. The
  /// marks of the slots lie apart from their points, a byte each, so that the search for a position that is no point
  /// yet, as most are in a drawing of lines, reads a table small enough to stay in the caches.
  std::vector<std::uint8_t> marks_;
  std::vector<std::uint32_t> points_;
  /// Positions that joined a point a little way off. Their repeats go the same way, even if a nearer point has come.
  std::map<std::array<double, 3>, std::uint32_t> displaced_;
};

}  // namespace qm
