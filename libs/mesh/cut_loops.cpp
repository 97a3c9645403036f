/*
 * Joins loose segments into closed and open chains, then nests closed loops into areas with holes.
 * `chain_segments` draws from a `SegmentPool`, whose list of rounded ends is sorted, so the next
 * link is found by binary search. `fill_polygons` flattens the loops onto the plane and tells
 * areas from holes by how many larger loops surround each one.
 */
#include "mesh/cut_loops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/numeric.h"
#include "geom/box_tree.h"
#include "geom/polygon.h"

namespace qm {
namespace {

constexpr double kKeysPerInch = 100'000;
constexpr double kLevelNormalZ = 0.999;

using PointKey = std::array<std::int64_t, 3>;

PointKey key_of(const Vec3& p) {
  const auto rounded = [](double value) { return saturating_cast<std::int64_t>(std::round(value * kKeysPerInch)); };
  return {rounded(p.x), rounded(p.y), rounded(p.z)};
}

/// Hands out each segment once, by the place of one of its ends.
class SegmentPool {
 public:
  explicit SegmentPool(std::span<const Segment> segments) : segments_(segments), used_(segments.size()) {
    ends_.reserve(2 * segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      ends_.emplace_back(key_of(segments[i].a), i);
      ends_.emplace_back(key_of(segments[i].b), i);
    }
    // Equal keys are ordered by segment index, which is what makes `step_from` meet the earliest
    // segment first.
    std::ranges::sort(ends_);
  }

  /// False when the segment was taken before.
  bool take(std::size_t segment) {
    if (used_[segment]) return false;
    used_[segment] = true;
    return true;
  }

  /// Takes the earliest segment that ends at `point` and gives its other end.
  std::optional<Vec3> step_from(const Vec3& point) {
    const PointKey key = key_of(point);
    for (auto end = std::ranges::lower_bound(ends_, End{key, 0}); end != ends_.end() && end->first == key; ++end) {
      const Segment& segment = segments_[end->second];
      if (take(end->second)) return key_of(segment.a) == key ? segment.b : segment.a;
    }
    return std::nullopt;
  }

 private:
  using End = std::pair<PointKey, std::size_t>;

  std::span<const Segment> segments_;
  std::vector<bool> used_;
  std::vector<End> ends_;
};

/// True when the chain came back to its first point, which it then does not repeat.
bool grow_forward(std::vector<Vec3>& chain, SegmentPool& pool) {
  const PointKey start = key_of(chain.front());
  while (const auto next = pool.step_from(chain.back())) {
    if (key_of(*next) == start) return true;
    chain.push_back(*next);
  }
  return false;
}

// Runs only after `grow_forward` has stopped at an end with no unused segments, so it cannot
// arrive there and close the chain.
void grow_backward(std::vector<Vec3>& chain, SegmentPool& pool) {
  std::ranges::reverse(chain);
  while (const auto next = pool.step_from(chain.back())) chain.push_back(*next);
  std::ranges::reverse(chain);
}

/// For each ring, the larger rings that hold its first point.
std::vector<std::vector<std::size_t>> enclosing_rings(std::span<const std::vector<Vec2>> rings) {
  std::vector<double> areas;
  std::vector<Aabb> boxes;
  for (const auto& ring : rings) {
    areas.push_back(std::abs(polygon_area_2d(ring)));
    boxes.push_back(aabb_of(ring).flat_box());
  }
  const BoxTree tree(boxes);
  std::vector<std::vector<std::size_t>> enclosing(rings.size());
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].empty()) continue;
    const Vec3 first = at_height(rings[i].front(), 0);
    tree.visit_overlapping({first, first}, [&](std::uint32_t other) {
      // The strict comparison keeps a ring from enclosing itself, and two rings of equal area from
      // enclosing each other.
      if (areas[i] < areas[other] && ring_contains(rings[other], first.xy())) enclosing[i].push_back(other);
    });
  }
  return enclosing;
}

}  // namespace

SegmentChains chain_segments(std::span<const Segment> segments) {
  segments = segments.first(std::min(segments.size(), kMaxCutSegments));
  SegmentPool pool(segments);
  SegmentChains chains;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (!pool.take(i)) continue;
    std::vector<Vec3> chain{segments[i].a, segments[i].b};
    if (!grow_forward(chain, pool)) {
      grow_backward(chain, pool);
      chains.open.push_back(std::move(chain));
    } else if (chain.size() >= 3) {
      // Two segments over the same pair of ends close with two points, which bound no area, and
      // are dropped.
      chains.closed.push_back(std::move(chain));
    }
  }
  return chains;
}

SectionAxes section_drawing_axes(const Vec3& normal) {
  // For a nearly vertical normal the level direction would hang on tiny x and y, so u is fixed to
  // X and the sign of v keeps u × v on the normal's side.
  if (std::abs(normal.z) > kLevelNormalZ) return {kUnitX, normal.z > 0 ? kUnitY : -kUnitY};
  // Normal (0, -1, 0) gives u = (1, 0, 0) and v = (0, 0, 1).
  const Vec3 u = vec3_normalize_checked({-normal.y, normal.x, 0}).value_or(kUnitX);
  return {u, vec3_normalize_checked(cross(normal, u)).value_or(kUnitZ)};
}

std::vector<FillPolygon> fill_polygons(std::span<const std::vector<Vec3>> loops, const Plane& plane) {
  const PlaneBasis basis(plane);
  std::vector<std::vector<Vec2>> rings;
  for (const auto& loop : loops) rings.push_back(basis.to_2d(loop));
  const auto enclosing = enclosing_rings(rings);

  std::vector<FillPolygon> polygons(loops.size());
  for (std::size_t i = 0; i < loops.size(); ++i) {
    polygons[i].outer = i;
    for (const std::size_t around : enclosing[i]) {
      // The direct parent is exactly one level less deep. With A around B around C the counts are
      // 0, 1 and 2: B becomes a hole of A, and C is entered under B.
      if (enclosing[around].size() + 1 == enclosing[i].size()) polygons[around].holes.push_back(i);
    }
  }
  // Dropping B, at odd depth, also drops its entry for C, which stays as an area of its own. This
  // has to wait until here, because the loop above finds polygons by loop index.
  std::erase_if(polygons, [&](const FillPolygon& polygon) { return enclosing[polygon.outer].size() % 2 == 1; });
  return polygons;
}

}  // namespace qm
