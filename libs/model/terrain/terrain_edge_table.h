#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "model/core/entity_records.h"

namespace qm {

/// The two points of a triangle side, the lower index first.
using TerrainPair = std::pair<std::uint32_t, std::uint32_t>;

/// A side as one number that sorts as the pair does.
constexpr std::uint64_t terrain_pair_key(TerrainPair pair) {
  return (std::uint64_t{pair.first} << 32) | std::uint64_t{pair.second};
}

/// The side of a `terrain_pair_key`.
constexpr TerrainPair terrain_pair_of_key(std::uint64_t key) {
  return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
}

/// The attributes stored for the sides of a terrain mesh, by their pair of points: one list of entries in the order
/// they were stored. While they come in ascending order, as a generator lays them, the list is searched as it is; from
/// the first that does not, through a hashed table of their places. A large terrain has a million sides, and a block
/// for each would cost more than the attributes.
class TerrainEdgeTable {
 public:
  using Entry = std::pair<TerrainPair, EdgeAttrs>;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();
  void reserve(std::size_t count) { entries_.reserve(count); }

  /// In the order they were stored.
  std::span<const Entry> entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  /// Whether the entries were stored in ascending order of their pairs, as a generator lays them. Read from the index
  /// itself, so that a table emptied in any way, a moved one too, starts ascending again.
  bool ascending() const { return slots_.empty(); }

  /// The attributes of a pair, stored as the default `EdgeAttrs` when it had none.
  EdgeAttrs& operator[](TerrainPair pair);
  /// Stores `attrs` for a pair that has none; keeps what a pair already has.
  void emplace(TerrainPair pair, const EdgeAttrs& attrs);
  /// What the pair has, exactly as given (no reordering), or null.
  const EdgeAttrs* find(TerrainPair pair) const;

 private:
  static constexpr std::uint32_t kEmpty = 0;

  /// The slot that holds the pair's place, or the empty slot where it would go.
  std::size_t slot_of(std::uint64_t key) const;
  /// The place of the pair among ascending entries, or null.
  const Entry* search(std::uint64_t key) const;
  /// Where the pair's entry is, added if it is missing.
  std::size_t place_of(TerrainPair pair);
  void rehash(std::size_t slots);

  std::vector<Entry> entries_;
  /// For each slot, one past the place of its entry, or `kEmpty`; a power of two long, at most half full. Empty while
  /// the entries are ascending.
  std::vector<std::uint32_t> slots_;
};

}  // namespace qm
