/*
 * Keeps edge attributes in one list in insertion order, found by binary search until a new key
 * arrives out of order, and from then on through an open-addressed slot table. Both ways of
 * storing go through `place_of`, which alone adds entries and decides when the table is built or
 * grown. Entries are never removed singly, so linear probing needs no deletion marks.
 */
#include "model/terrain/terrain_edge_table.h"

#include <algorithm>
#include <bit>

#include "base/check.h"

namespace qm {
void TerrainEdgeTable::clear() {
  entries_.clear();
  slots_.clear();
}

// The reference holds only until a later insertion reallocates `entries_`.
EdgeAttrs& TerrainEdgeTable::operator[](TerrainPair pair) { return entries_[place_of(pair)].second; }

void TerrainEdgeTable::emplace(TerrainPair pair, const EdgeAttrs& attrs) {
  const std::size_t before = entries_.size();
  const std::size_t place = place_of(pair);
  // A place equal to the old size means the pair was just added.
  if (place == before) entries_[place].second = attrs;
}

const EdgeAttrs* TerrainEdgeTable::find(TerrainPair pair) const {
  const std::uint64_t key = terrain_pair_key(pair);
  if (ascending()) {
    const Entry* found = search(key);
    return found ? &found->second : nullptr;
  }
  const std::uint32_t held = slots_[slot_of(key)];
  return held == kEmpty ? nullptr : &entries_[held - 1].second;
}

const TerrainEdgeTable::Entry* TerrainEdgeTable::search(std::uint64_t key) const {
  const auto at =
      std::ranges::lower_bound(entries_, key, {}, [](const Entry& entry) { return terrain_pair_key(entry.first); });
  return at != entries_.end() && terrain_pair_key(at->first) == key ? &*at : nullptr;
}

std::size_t TerrainEdgeTable::slot_of(std::uint64_t key) const {
  // The power-of-two length lets the mask wrap the probe, which ends because half the slots stay
  // empty.
  const std::size_t mask = slots_.size() - 1;
  // Fibonacci hashing spreads the pairs of neighbouring points, which differ in few low bits, over the whole table.
  for (auto at = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> 32) & mask;; at = (at + 1) & mask) {
    const std::uint32_t held = slots_[at];
    if (held == kEmpty || terrain_pair_key(entries_[held - 1].first) == key) return at;
  }
}

std::size_t TerrainEdgeTable::place_of(TerrainPair pair) {
  QM_CHECK(entries_.size() < std::size_t{UINT32_MAX});
  const std::uint64_t key = terrain_pair_key(pair);
  if (ascending()) {
    if (entries_.empty() || terrain_pair_key(entries_.back().first) < key) {
      entries_.push_back({pair, EdgeAttrs{}});
      return entries_.size() - 1;
    }
    if (const Entry* found = search(key)) return static_cast<std::size_t>(found - entries_.data());
    // A new key out of order ends binary search for good: 100 entries give bit_ceil(404) = 512
    // slots.
    rehash(std::max<std::size_t>(64, std::bit_ceil(4 * (entries_.size() + 1))));
  } else if (2 * (entries_.size() + 1) > slots_.size()) {
    // With 64 slots, the 33rd entry doubles them to 128; growing before `slot_of` keeps the slot
    // found below valid.
    rehash(2 * slots_.size());
  }
  const std::size_t slot = slot_of(key);
  if (slots_[slot] != kEmpty) return slots_[slot] - 1;
  entries_.push_back({pair, EdgeAttrs{}});
  slots_[slot] = static_cast<std::uint32_t>(entries_.size());
  return entries_.size() - 1;
}

void TerrainEdgeTable::rehash(std::size_t slots) {
  slots_.assign(slots, kEmpty);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    slots_[slot_of(terrain_pair_key(entries_[i].first))] = static_cast<std::uint32_t>(i + 1);
  }
}

}  // namespace qm
