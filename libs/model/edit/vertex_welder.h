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

  /// Where the search for a position begins in the table.
  struct Lookup {
    std::array<std::int64_t, 3> cell;
    std::uint64_t hash;
  };

  /// How many positions ahead of its insertion a position's lookup is best made.
  static constexpr std::size_t kLookAhead = 8;

  /// The position's lookup, made as it is needed.
  static Lookup lookup_of(const Vec3& position);

  /// The index of the position's point. Indices count up from 0.
  std::uint32_t insert(const Vec3& position) { return insert(position, lookup_of(position)); }

  /// The same with the position's lookup, made by `look_ahead` while other positions went in.
  std::uint32_t insert(const Vec3& position, const Lookup& lookup);

  /// The position's lookup, bringing the slots where its search begins into the caches meanwhile. A large table lies
  /// beyond the nearer caches, and a drawing's points, each of them new, would otherwise wait for memory one by one.
  Lookup look_ahead(const Vec3& position) const;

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

/// Calls `insert(i, lookup)` in order for each `i` below `count` that `takes(i)`, until it answers false, each lookup
/// made by `welder.look_ahead(position(i))` a few positions before its turn. Whether all were inserted.
template <class Welder, class Position, class Takes, class Insert>
bool insert_looking_ahead(const Welder& welder, std::size_t count, Position position, Takes takes, Insert insert) {
  constexpr std::size_t kAhead = VertexWelder::kLookAhead;
  std::array<VertexWelder::Lookup, kAhead> ahead{};
  const auto ready = [&](std::size_t i) {
    if (i < count && takes(i)) ahead[i % kAhead] = welder.look_ahead(position(i));
  };
  for (std::size_t i = 0; i < kAhead; ++i) ready(i);
  for (std::size_t i = 0; i < count; ++i) {
    const bool taken = takes(i);
    const VertexWelder::Lookup lookup = ahead[i % kAhead];
    ready(i + kAhead);
    if (taken && !insert(i, lookup)) return false;
  }
  return true;
}

}  // namespace qm
