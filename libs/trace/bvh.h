#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geom/vec3f.h"
#include "trace/constants.h"
#include "trace/trace_error.h"

// The ray-query structure of the path tracer and of everything else that casts rays at many triangles: a two-way
// hierarchy of boxes, stored depth first in one flat list that the graphics card walks in the same way.
namespace qm {

/// Three corners, in any frame the caller likes.
struct TraceTriangle {
  Vec3f p0, p1, p2;
  bool operator==(const TraceTriangle&) const = default;
};

/// A node of the hierarchy. An interior node's first child follows it directly and its second lies `offset` further
/// on; a leaf holds `prepared[offset, offset + count)`.
struct BvhNode {
  Vec3f min, max;
  std::uint32_t offset = 0;
  std::uint16_t count = 0;  ///< 0 for an interior node.
  std::uint8_t axis = 0;    ///< The split axis of an interior node, which chooses the near child.
  bool operator==(const BvhNode&) const = default;
};

/// A triangle as the intersection test wants it: a corner and the two edges from it.
struct PreparedTriangle {
  Vec3f v0, e1, e2;
  bool operator==(const PreparedTriangle&) const = default;
};

struct TraceBvh {
  std::vector<BvhNode> nodes;               ///< Root first; none when no triangle was usable.
  std::vector<PreparedTriangle> prepared;   ///< In leaf order.
  std::vector<std::uint32_t> source_index;  ///< For each of `prepared`, its index in the list that was built.
  bool operator==(const TraceBvh&) const = default;
};

/// Builds the hierarchy of `triangles`, leaving out those that are degenerate or not finite, and any beyond the first
/// 20,000,000. The same input gives the same hierarchy on any number of threads. Fails only when memory runs out.
Result<TraceBvh, TraceError> bvh_build(std::span<const TraceTriangle> triangles);

/// Calls `on_hit(triangle, far, t, u, v)` for every triangle that the ray `origin + t direction` meets with
/// `near < t < far`, where `triangle` is the hit's index in the list that was built, `far` the current far limit (by
/// reference) and u, v (each within 0..1) place the hit at v0 + u e1 + v e2. The callback may lower `far`, which
/// prunes the rest of the walk, or make it not-a-number, which ends it. `direction` need not be of unit length.
template <class OnHit>
void bvh_traverse(const TraceBvh& bvh, Vec3f origin, Vec3f direction, float& far, float near, OnHit&& on_hit);

/// A hit callback that keeps the nearest hit.
struct ClosestHit {
  bool hit = false;
  float t = 0, u = 0, v = 0;
  std::uint32_t triangle = 0;

  void operator()(std::uint32_t index, float& far, float at, float hit_u, float hit_v) {
    far = at;
    *this = {true, at, hit_u, hit_v, index};
  }
};

/// The nearest hit of a ray, if any, between `near` and `far`.
inline ClosestHit record_closest_hit(const TraceBvh& bvh, Vec3f origin, Vec3f direction, float near, float far) {
  ClosestHit closest;
  bvh_traverse(bvh, origin, direction, far, near, closest);
  return closest;
}

/// Walks on past each hit that `pass(t, u, v, triangle)` lets through and stops at the first it does not; true when
/// the walk stopped so, which is how shadow rays learn that something blocks them.
template <class Pass>
bool filter_hit(const TraceBvh& bvh, Vec3f origin, Vec3f direction, float near, float far, Pass&& pass) {
  bool stopped = false;
  bvh_traverse(bvh, origin, direction, far, near, [&](std::uint32_t index, float& limit, float t, float u, float v) {
    if (!pass(t, u, v, index)) {
      stopped = true;
      limit = std::numeric_limits<float>::quiet_NaN();
    }
  });
  return stopped;
}

namespace bvh_detail {

inline float nan_skipping_min(float a, float b) { return b < a ? b : a; }
inline float nan_skipping_max(float a, float b) { return b > a ? b : a; }
inline float component(Vec3f v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

inline float inverse(float d) {
  if (std::fabs(d) < trace::kMinDirection) d = std::copysign(trace::kMinDirection, d);
  return 1.0f / d;
}

inline bool enters(const BvhNode& node, Vec3f origin, Vec3f inverse, float near, float far) {
  float t_near = near, t_far = far;
  const auto slab = [&](float lo, float hi, float o, float inv) {
    const float t1 = (lo - o) * inv, t2 = (hi - o) * inv;
    t_near = nan_skipping_max(t_near, t1 < t2 ? t1 : t2);
    t_far = nan_skipping_min(t_far, t1 < t2 ? t2 : t1);
  };
  slab(node.min.x, node.max.x, origin.x, inverse.x);
  slab(node.min.y, node.max.y, origin.y, inverse.y);
  slab(node.min.z, node.max.z, origin.z, inverse.z);
  return t_far * trace::kSlabSlack >= t_near;
}

}  // namespace bvh_detail

template <class OnHit>
void bvh_traverse(const TraceBvh& bvh, Vec3f origin, Vec3f direction, float& far, float near, OnHit&& on_hit) {
  using namespace bvh_detail;
  const std::size_t node_count = bvh.nodes.size();
  if (node_count == 0) return;
  for (const float c : {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z}) {
    if (!std::isfinite(c)) return;
  }
  const Vec3f inv{inverse(direction.x), inverse(direction.y), inverse(direction.z)};
  const bool negative[3] = {direction.x < 0, direction.y < 0, direction.z < 0};
  std::uint32_t stack[trace::kBvhStackSize];
  std::size_t depth = 0;
  std::size_t at = 0;
  // Both children are tested at their parent, so that one that the ray misses is neither pushed nor visited; a node
  // taken from the stack is tested again, against the far limit as it is then. The order of the visits is the same.
  bool entered = enters(bvh.nodes[0], origin, inv, near, far);
  constexpr float kLow = -trace::kBarycentricSlack, kHigh = 1 + trace::kBarycentricSlack;
  for (;;) {
    if (entered) {
      const BvhNode& node = bvh.nodes[at];
      if (node.count == 0) {
        std::size_t first = at + 1, second = at + node.offset;
        if (node.axis <= 2 && negative[node.axis]) std::swap(first, second);
        if (first >= node_count) return;
        const bool first_entered = enters(bvh.nodes[first], origin, inv, near, far);
        const bool second_entered = second >= node_count || enters(bvh.nodes[second], origin, inv, near, far);
        if (first_entered) {
          if (second_entered && depth < trace::kBvhStackSize) stack[depth++] = static_cast<std::uint32_t>(second);
          at = first;
          continue;
        }
        if (second_entered) {
          if (second >= node_count) return;
          at = second;
          continue;
        }
      } else {
        const std::size_t end = std::min<std::size_t>(std::size_t{node.offset} + node.count, bvh.prepared.size());
        for (std::size_t i = node.offset; i < end; ++i) {
          const PreparedTriangle& tri = bvh.prepared[i];
          const Vec3f p = cross(direction, tri.e2);
          const float det = dot(tri.e1, p);
          if (!(det != 0) || !std::isfinite(det)) continue;
          const Vec3f s = origin - tri.v0;
          const float u = dot(s, p) / det;
          if (!(u >= kLow && u <= kHigh)) continue;
          const Vec3f q = cross(s, tri.e1);
          const float v = dot(direction, q) / det;
          if (!(v >= kLow && u + v <= kHigh)) continue;
          const float t = dot(tri.e2, q) / det;
          if (!(t > near && t < far)) continue;
          const std::uint32_t source = i < bvh.source_index.size() ? bvh.source_index[i] : 0;
          on_hit(source, far, t, std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f));
          if (std::isnan(far)) return;
        }
      }
    }
    if (depth == 0) return;
    at = stack[--depth];
    if (at >= node_count) return;
    entered = enters(bvh.nodes[at], origin, inv, near, far);
  }
}

}  // namespace qm
