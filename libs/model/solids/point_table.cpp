/*
 * Gives nearby positions a common integer key, finding candidates in a grid of cells one reach
 * wide. Exact coordinates are looked up first, the grid only when they are unknown. Only positions
 * that joined no other enter the grid, so results depend on the order of calls to `key`.
 */
#include "model/solids/point_table.h"

#include <cmath>
#include <optional>

#include "base/numeric.h"

namespace qm {
PointTable::Cell PointTable::cell_of(const Vec3& position) const {
  const auto along = [&](double coordinate) { return saturating_cast<std::int64_t>(std::floor(coordinate / reach_)); };
  return {along(position.x), along(position.y), along(position.z)};
}

std::optional<std::uint32_t> PointTable::nearest(const Vec3& position,
                                                 const std::function<bool(std::uint32_t)>& may_join) const {
  const Cell cell = cell_of(position);
  // The neighbouring cell along one axis; the cells at the ends of the range are their own neighbours.
  const auto beside = [](std::int64_t at, std::int64_t by) {
    std::int64_t next = 0;
    return __builtin_add_overflow(at, by, &next) ? at : next;
  };
  std::optional<std::uint32_t> best;
  double least = reach_;
  // With reach 1, 0.9 and 1.8 fall in cells 0 and 1: points within reach are at most one cell
  // apart per axis.
  for (const std::int64_t dx : {-1, 0, 1}) {
    for (const std::int64_t dy : {-1, 0, 1}) {
      for (const std::int64_t dz : {-1, 0, 1}) {
        const auto filed = cells_.find({beside(cell[0], dx), beside(cell[1], dy), beside(cell[2], dz)});
        if (filed == cells_.end()) continue;
        for (const std::uint32_t other : filed->second) {
          const double apart = distance(positions_[other], position);
          // The first match may lie exactly at the reach; later ones must be strictly nearer, so
          // ties keep the first found.
          if (apart <= least && (!best || apart < least) && (!may_join || may_join(other))) {
            best = other;
            least = apart;
          }
        }
      }
    }
  }
  return best;
}

std::uint32_t PointTable::key(const Vec3& position, const std::function<bool(std::uint32_t)>& may_join) {
  const auto [known, is_new] =
      keys_.try_emplace(std::array{position.x, position.y, position.z}, std::uint32_t(positions_.size()));
  if (!is_new) return known->second;
  // Overwrites the provisional new key, so this exact position gives the joined key from now on.
  if (const auto found = nearest(position, may_join)) return known->second = *found;
  positions_.push_back(position);
  cells_[cell_of(position)].push_back(known->second);
  return known->second;
}

std::optional<std::uint32_t> PointTable::find(const Vec3& position) const {
  const auto known = keys_.find(std::array{position.x, position.y, position.z});
  // The recorded key goes first, since a point added later may lie nearer.
  if (known != keys_.end()) return known->second;
  return nearest(position, {});
}

}  // namespace qm
