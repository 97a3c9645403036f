#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// Turns positions into shared points: each joins the nearest earlier point within `kTolerance`, the older of two as
/// near, or else becomes a point. Points never move, so welding does not chain.
class VertexWelder {
 public:
  /// For about `expected` points, which must be fewer than 2^32. More only slow it down.
  explicit VertexWelder(std::size_t expected);

  /// The index of the position's point. Indices count up from 0.
  std::uint32_t insert(const Vec3& position);

  const std::vector<Vec3>& positions() const& { return positions_; }
  std::vector<Vec3> positions() && { return std::move(positions_); }

 private:
  using Cell = std::array<std::int64_t, 3>;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::optional<std::uint32_t> nearest_point(const Vec3& position) const;
  std::size_t bucket_of(const Cell& cell) const;

  std::vector<Vec3> positions_;
  /// A hash grid: the last point filed in each bucket, and for each point the one filed there before it.
  std::vector<std::uint32_t> buckets_;
  std::vector<std::uint32_t> filed_before_;
  /// Positions that joined a point a little way off. Their repeats go the same way, even if a nearer point has come.
  std::map<std::array<double, 3>, std::uint32_t> displaced_;
};

}  // namespace qm
