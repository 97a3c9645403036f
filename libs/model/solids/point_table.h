#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// Inches. Points that the cut places this close are one: they stand for the same corner or crossing, worked out by
/// different faces in different order, and differ by the rounding of that alone.
inline constexpr double kSamePoint = 1e-6;

/// The distinct points of some polygons. A point joins the nearest earlier one within a reach, `kSamePoint` unless
/// told otherwise; points never move, so joining does not chain.
class PointTable {
 public:
  explicit PointTable(double reach = kSamePoint) : reach_(reach) {}

  /// The key of the point that stands for `position`. Only points for which `may_join` holds are joined; a point at
  /// the very same place always is.
  std::uint32_t key(const Vec3& position, const std::function<bool(std::uint32_t)>& may_join = {});

  /// The key that `key` would give `position` with no `may_join`, if that is of a point already in the table.
  std::optional<std::uint32_t> find(const Vec3& position) const;

  std::size_t size() const { return positions_.size(); }
  const Vec3& position(std::uint32_t key) const { return positions_[key]; }
  std::span<const Vec3> positions() const { return positions_; }

 private:
  using Cell = std::array<std::int64_t, 3>;

  Cell cell_of(const Vec3& position) const;
  std::optional<std::uint32_t> nearest(const Vec3& position, const std::function<bool(std::uint32_t)>& may_join) const;

  double reach_;
  std::map<std::array<double, 3>, std::uint32_t> keys_;
  std::map<Cell, std::vector<std::uint32_t>> cells_;
  std::vector<Vec3> positions_;
};

}  // namespace qm
