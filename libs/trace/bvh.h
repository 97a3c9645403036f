#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geom/vec3f.h"
#include "trace/constants.h"
#include "trace/trace_error.h"

// Its two-way walk is the twin of ui/gpu/trace/trace_hierarchy.glsl; a change to one must be made to the other too.
// The ray-query structure of the path tracer and of everything else that casts rays at many triangles: a two-way
// hierarchy of boxes, stored depth first in one flat list that the graphics card walks in the same way.
namespace qm {

/// Three corners, in any frame the caller likes.
struct TraceTriangle {
  Vec3f p0, p1, p2;
  bool operator==(const TraceTriangle&) const = default;
};

/// A node of the hierarchy. An interior node's first child follows it directly and its second lies `offset` further
/// on; a leaf holds `prepared[offset, offset + count)`. Its bytes are the node as the graphics card reads it, two
/// vec4s: (`min`, `offset`) and (`max`, `axis` << 16 | `count`), so that the card is sent the list as it is.
struct BvhNode {
  Vec3f min;
  std::uint32_t offset = 0;
  Vec3f max;
  std::uint16_t count = 0;  ///< 0 for an interior node.
  std::uint8_t axis = 0;    ///< The split axis of an interior node, which chooses the near child.
  std::uint8_t unused = 0;  ///< The top byte of the card's word, always zero.
  bool operator==(const BvhNode&) const = default;
};
static_assert(sizeof(BvhNode) == 32 && offsetof(BvhNode, offset) == 12 && offsetof(BvhNode, max) == 16 &&
              offsetof(BvhNode, count) == 28 && offsetof(BvhNode, axis) == 30 &&
              std::endian::native == std::endian::little);

/// A triangle as the intersection test wants it: a corner and the two edges from it.
struct PreparedTriangle {
  Vec3f v0, e1, e2;
  bool operator==(const PreparedTriangle&) const = default;
};

/// The same hierarchy regrouped for the processor, which tests eight boxes at a time: a node holds the boxes of the
/// descendants three levels below an interior node of `nodes`, or of a leaf above them in the place of its own.
/// Slot 4a + 2b + c holds the descendant reached by child a, then b, then c (0 the first child, 1 the second).
struct alignas(64) WideBvhNode {
  using Lanes = std::array<float, 8>;
  Lanes min_x, min_y, min_z, max_x, max_y, max_z;
  std::array<std::uint32_t, 8> child{};  ///< A wide node, or a leaf's first prepared triangle.
  std::array<std::uint16_t, 8> count{};  ///< 0 for a wide node, else the leaf's number of triangles.
  /// The split axes of the interior node, of its children a (at 1 + a) and of its grandchildren a, b (at 3 + 2a + b);
  /// 3 where there is no interior node.
  std::array<std::uint8_t, 7> axis{};
  std::uint8_t used = 0;  ///< A bit for each slot that holds a box.
  bool operator==(const WideBvhNode&) const = default;
};

/// Gives a list room for new items without setting them. The build sizes each of its lists once and fills it on all
/// cores; setting the items first would cost one more pass over all that memory, on one thread.
template <class T>
struct UnsetAllocator {
  using value_type = T;

  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* items, std::size_t n) noexcept { std::allocator<T>{}.deallocate(items, n); }

  template <class U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_copyable_v<U>, "only plain records may be left unset");
  }
  template <class U, class... Args>
  void construct(U* item, Args&&... args) {
    std::construct_at(item, std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const UnsetAllocator<U>&) const noexcept {
    return true;
  }
};

/// A list of the hierarchy. `resize` leaves new items unset.
template <class T>
using BvhList = std::vector<T, UnsetAllocator<T>>;

struct TraceBvh {
  BvhList<BvhNode> nodes;               ///< Root first; none when no triangle was usable.
  BvhList<PreparedTriangle> prepared;   ///< In leaf order.
  BvhList<std::uint32_t> source_index;  ///< For each of `prepared`, its index in the list that was built.
  /// Derived from `nodes` by `bvh_build`, root first, when there is more than one node; whoever changes `nodes`
  /// clears it. The walk gives the same hits in the same order with it or without it.
  BvhList<WideBvhNode> wide;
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

/// Four lanes, which the compiler keeps in one vector register.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline float nan_skipping_min(float a, float b) { return b < a ? b : a; }
inline float nan_skipping_max(float a, float b) { return b > a ? b : a; }
/// Lane by lane, as the two above. The processor's own minimum and maximum give the second operand wherever a lane is
/// not ordered, which is exactly these choices.
inline Float4 lane_min(Float4 a, Float4 b) {
#if defined(__SSE__)
  return __builtin_ia32_minps(b, a);
#else
  return b < a ? b : a;
#endif
}
inline Float4 lane_max(Float4 a, Float4 b) {
#if defined(__SSE__)
  return __builtin_ia32_maxps(b, a);
#else
  return b > a ? b : a;
#endif
}

/// A bit for each lane whose mask is set, the first lane lowest.
inline unsigned lane_bits(Int4 mask) {
#if defined(__SSE2__)
  return static_cast<unsigned>(__builtin_ia32_movmskps(std::bit_cast<Float4>(mask)));
#else
  return (mask[0] != 0) | (mask[1] != 0) << 1 | (mask[2] != 0) << 2 | (mask[3] != 0) << 3;
#endif
}

/// The three coordinates of `v` and 0. Read as two and one, the halves in which a point is passed and kept, so that
/// none is read back from memory across two writes, which the processor cannot hand on from one to the other.
inline Float4 lanes_of(Vec3f v) {
  using Float2 = float __attribute__((vector_size(8)));
  Float2 xy;
  __builtin_memcpy(&xy, &v.x, sizeof xy);
  return __builtin_shufflevector(xy, Float2{v.z, 0}, 0, 1, 2, 3);
}

/// The ray as both walks use it, its three axes in the first three lanes of each vector and 0 in the fourth.
struct Ray {
  Vec3f origin, direction;
  Float4 origins, inverses;
  unsigned negative;  ///< A bit per axis whose direction is negative; none for the fourth, which no split has.
  /// A bit per axis that the ray runs exactly parallel to, so that it lies within a slab for good or never enters it.
  /// The slab times would put its exit at 0 when it runs along the slab's upper face (or, for -0, its lower face).
  unsigned parallel;
  bool finite;  ///< Every coordinate of the origin and the direction is finite.

  Ray(Vec3f o, Vec3f d) : origin(o), direction(d), origins(lanes_of(o)) {
    const Float4 ds = lanes_of(d);
    const Int4 bits = std::bit_cast<Int4>(ds);
    // A component shorter than the least direction is taken as that, with its sign.
    const Int4 sign = bits & std::numeric_limits<std::int32_t>::min();
    const Float4 magnitude = std::bit_cast<Float4>(bits & std::numeric_limits<std::int32_t>::max());
    const Float4 at_least = lane_max(magnitude, trace::kMinDirection - Float4{});
    inverses = 1.0f / std::bit_cast<Float4>(std::bit_cast<Int4>(at_least) | sign);
    negative = lane_bits(ds < 0);
    parallel = lane_bits(ds == 0) & 7u;
    // x - x is 0 exactly when x is finite.
    finite = lane_bits(((origins - origins) == 0) & ((ds - ds) == 0)) == 0xF;
  }
  bool is_negative(unsigned axis) const { return negative >> axis & 1u; }
  bool is_parallel(unsigned axis) const { return parallel >> axis & 1u; }
};

inline bool enters(const BvhNode& node, const Ray& ray, float near, float far) {
  float t_near = near, t_far = far;
  bool outside = false;
  const auto slab = [&](float lo, float hi, float o, float inv, bool parallel) {
    if (parallel) {
      outside = outside || !(lo <= o && o <= hi);
      return;
    }
    const float t1 = (lo - o) * inv, t2 = (hi - o) * inv;
    t_near = nan_skipping_max(t_near, t1 < t2 ? t1 : t2);
    t_far = nan_skipping_min(t_far, t1 < t2 ? t2 : t1);
  };
  slab(node.min.x, node.max.x, ray.origin.x, ray.inverses[0], ray.is_parallel(0));
  slab(node.min.y, node.max.y, ray.origin.y, ray.inverses[1], ray.is_parallel(1));
  slab(node.min.z, node.max.z, ray.origin.z, ray.inverses[2], ray.is_parallel(2));
  return !outside && t_far * trace::kSlabSlack >= t_near;
}

/// The walks that test triangles round each product and sum of the test on its own, as written, in every build: the
/// sample's shading is built with fused multiply-adds where the processor has them, and a hit's decision must not
/// follow how the code around the walk was built. (The box tests have no product to fuse.)
#if defined(__GNUC__) && !defined(__clang__)
#define QM_BVH_ROUNDED_AS_WRITTEN [[gnu::optimize("fp-contract=off")]]
#else
#define QM_BVH_ROUNDED_AS_WRITTEN
#endif

/// Tests the triangles `prepared[first, first + count)` in order and hands each hit to `on_hit`; false when the
/// callback ended the walk. Built into each walk, where it takes that walk's instructions.
template <class OnHit>
[[gnu::always_inline]] inline bool test_leaf(const TraceBvh& bvh, const Ray& ray, std::size_t first, std::size_t count,
                                             float& far, float near, OnHit& on_hit) {
  constexpr float kLow = -trace::kBarycentricSlack, kHigh = 1 + trace::kBarycentricSlack;
  const std::size_t end = std::min(first + count, bvh.prepared.size());
  for (std::size_t i = first; i < end; ++i) {
    const PreparedTriangle& tri = bvh.prepared[i];
    const Vec3f p = cross(ray.direction, tri.e2);
    const float det = dot(tri.e1, p);
    if (!(det != 0) || !std::isfinite(det)) continue;
    const Vec3f s = ray.origin - tri.v0;
    const float u = dot(s, p) / det;
    if (!(u >= kLow && u <= kHigh)) continue;
    const Vec3f q = cross(s, tri.e1);
    const float v = dot(ray.direction, q) / det;
    if (!(v >= kLow && u + v <= kHigh)) continue;
    const float t = dot(tri.e2, q) / det;
    if (!(t > near && t < far)) continue;
    const std::uint32_t source = i < bvh.source_index.size() ? bvh.source_index[i] : 0;
    on_hit(source, far, t, std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f));
    if (std::isnan(far)) return false;
  }
  return true;
}

/// The walk over `nodes`, which the graphics card's port follows step by step.
template <class OnHit>
QM_BVH_ROUNDED_AS_WRITTEN void binary_walk(const TraceBvh& bvh, const Ray& ray, float& far, float near, OnHit& on_hit) {
  const std::size_t node_count = bvh.nodes.size();
  std::uint32_t stack[trace::kBvhStackSize];
  std::size_t depth = 0;
  std::size_t at = 0;
  // Both children are tested at their parent, so that one that the ray misses is neither pushed nor visited; a node
  // taken from the stack is tested again, against the far limit as it is then. The order of the visits is the same.
  bool entered = enters(bvh.nodes[0], ray, near, far);
  for (;;) {
    if (entered) {
      const BvhNode& node = bvh.nodes[at];
      if (node.count == 0) {
        std::size_t first = at + 1, second = at + node.offset;
        if (node.axis <= 2 && ray.is_negative(node.axis)) std::swap(first, second);
        if (first >= node_count) return;
        const bool first_entered = enters(bvh.nodes[first], ray, near, far);
        const bool second_entered = second >= node_count || enters(bvh.nodes[second], ray, near, far);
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
      } else if (!test_leaf(bvh, ray, node.offset, node.count, far, near, on_hit)) {
        return;
      }
    }
    if (depth == 0) return;
    at = stack[--depth];
    if (at >= node_count) return;
    entered = enters(bvh.nodes[at], ray, near, far);
  }
}

/// The slots of `node` in the order of the binary walk, entered ones only: at each of the three levels the second
/// child comes first where the ray runs against the split axis. So a slot's place in that order is its own number with
/// the bit of each such level flipped (an unused axis, 3, flips none). Returns how many there are.
inline unsigned order_slots(const WideBvhNode& node, const Ray& ray, unsigned hits, std::uint8_t* ordered) {
  std::uint8_t at_place[8];
  unsigned places = 0;
  const unsigned top = ray.is_negative(node.axis[0]) << 2;
  for (unsigned rest = hits; rest != 0; rest &= rest - 1) {
    const unsigned slot = static_cast<unsigned>(std::countr_zero(rest));
    const unsigned place =
        slot ^ (top | ray.is_negative(node.axis[1 + (slot >> 2)]) << 1 | ray.is_negative(node.axis[3 + (slot >> 1)]));
    at_place[place] = static_cast<std::uint8_t>(slot);
    places |= 1u << place;
  }
  unsigned entered = 0;
  for (; places != 0; places &= places - 1) ordered[entered++] = at_place[std::countr_zero(places)];
  return entered;
}

/// Narrows each lane's span from `in` to `out` to the slab between the times `t1` and `t2`, choosing as `enters` does.
/// Written as comparisons, the minimum and maximum would share one and take a blend each.
inline void narrow_to_slab(Float4& in, Float4& out, Float4 t1, Float4 t2) {
  in = lane_max(in, lane_min(t2, t1));
  out = lane_min(out, lane_max(t1, t2));
}

/// A ray's point and inverse direction on each axis, and the near limit, in every lane of `F`: set once for a walk
/// rather than at each node, where the compiler would spread them out again.
template <class F>
struct RayLanes {
  F origin[3], inverse[3], near;
};

#if defined(__x86_64__)
// The walk is built twice, the second time for processors that test eight boxes in one instruction, and the one that
// the processor has is chosen as it runs.
#define QM_BVH_EIGHT_LANES 1

#if defined(__AVX__)
/// Code built for such processors alone runs only where they are. It knows the answer, and so has nothing to ask as
/// the program starts, where its instructions could meet a processor without them.
inline constexpr bool kHasEightLanes = true;
#else
/// Whether the processor, and the system it runs under, give eight lanes: asked once as the program starts, so that
/// a walk reads the answer without first checking that it was given. A walk made before then takes four lanes, which
/// meet the same hits in the same order.
inline const bool kHasEightLanes = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
}();
#endif

using Float8 = float __attribute__((vector_size(32)));
using Int8 = std::int32_t __attribute__((vector_size(32)));

// As the four-lane forms, for functions built for such processors. They take and return no vector of eight by value:
// the body that takes them in is written for any processor, which would pass one otherwise.
[[gnu::target("avx")]] inline void narrow_to_slab(Float8& in, Float8& out, const Float8& t1, const Float8& t2) {
  in = __builtin_ia32_maxps256(__builtin_ia32_minps256(t1, t2), in);
  out = __builtin_ia32_minps256(__builtin_ia32_maxps256(t2, t1), out);
}
[[gnu::target("avx")]] inline unsigned lane_bits(const Int8& mask) {
  return static_cast<unsigned>(__builtin_ia32_movmskps256(__builtin_bit_cast(Float8, mask)));
}
#endif

/// The ray's point, inverse direction and near limit, each read from memory into every lane of `F` at once. Written
/// once for four lanes and for eight: a walk built for processors with eight takes the body in.
template <class F>
[[gnu::always_inline]] inline void spread_ray(const Ray& ray, const float& near, RayLanes<F>& lanes) {
  const float* const origin = reinterpret_cast<const float*>(&ray.origins);
  const float* const inverse = reinterpret_cast<const float*>(&ray.inverses);
#pragma GCC unroll 3
  for (unsigned axis = 0; axis < 3; ++axis) {
    lanes.origin[axis] = origin[axis] - F{};
    lanes.inverse[axis] = inverse[axis] - F{};
  }
  lanes.near = near - F{};
}

/// The boxes of `node` in the slots from `first` on, one to a lane of `F`, that the ray enters between `near` and
/// `far`: a bit for each, with each box's entry in `in` and its own exit in `out`. Written once for four lanes and for
/// eight: a walk built for processors with eight takes the body in and builds it with their instructions.
template <class F, class I>
[[gnu::always_inline]] inline unsigned entered_lanes(const WideBvhNode& node, const Ray& ray, const RayLanes<F>& lanes,
                                                     float far, unsigned first, F& in, F& out) {
  in = lanes.near;
  out = std::numeric_limits<float>::infinity() - F{};
  I inside = ~I{};
  const WideBvhNode::Lanes* const lows[3] = {&node.min_x, &node.min_y, &node.min_z};
  const WideBvhNode::Lanes* const highs[3] = {&node.max_x, &node.max_y, &node.max_z};
#pragma GCC unroll 3
  for (unsigned axis = 0; axis < 3; ++axis) {
    F lo, hi;
    __builtin_memcpy(&lo, lows[axis]->data() + first, sizeof lo);
    __builtin_memcpy(&hi, highs[axis]->data() + first, sizeof hi);
    const F o = lanes.origin[axis];
    if (ray.is_parallel(axis)) [[unlikely]] {
      inside &= (lo <= o) & (o <= hi);
      continue;
    }
    const F inv = lanes.inverse[axis], t1 = (lo - o) * inv, t2 = (hi - o) * inv;
    narrow_to_slab(in, out, t1, t2);
  }
  // `lane_min(out, far)`, written out for both widths; the compiler makes it the processor's minimum.
  const F limit = far - F{}, until = limit < out ? limit : out;
  return lane_bits(inside & (until * trace::kSlabSlack >= in)) << first;
}

#if QM_BVH_EIGHT_LANES
template <bool kEight>
using WalkLanes = std::conditional_t<kEight, Float8, Float4>;
#else
template <bool kEight>
using WalkLanes = Float4;
#endif

/// The boxes of `node` that the ray enters, a bit for each slot, with each box's entry and its own exit.
template <bool kEight>
[[gnu::always_inline]] inline unsigned entered_boxes(const WideBvhNode& node, const Ray& ray,
                                                     const RayLanes<WalkLanes<kEight>>& lanes, float far, float* enter,
                                                     float* exit) {
  unsigned hits = 0;
#if QM_BVH_EIGHT_LANES
  if constexpr (kEight) {
    Float8 in, out;
    hits = entered_lanes<Float8, Int8>(node, ray, lanes, far, 0, in, out);
    __builtin_memcpy(enter, &in, sizeof in);
    __builtin_memcpy(exit, &out, sizeof out);
  } else
#endif
  {
    for (unsigned first = 0; first < 8; first += 4) {
      Float4 in, out;
      hits |= entered_lanes<Float4, Int4>(node, ray, lanes, far, first, in, out);
      __builtin_memcpy(enter + first, &in, sizeof in);
      __builtin_memcpy(exit + first, &out, sizeof out);
    }
  }
  return hits & node.used;
}

/// The walk over `wide` below its root, which the ray enters through the boxes `root_hits`, with their entries and
/// exits. It meets the leaves in the order of the binary walk and enters each under the same test against the far
/// limit as it then is, so that every callback sees the same hits in the same order, and of two hits at the same
/// distance the nearest-hit callback keeps the one that the binary walk meets first. A box that the ray misses hides
/// every box inside it, so it may be skipped before the binary walk would test it.
template <bool kEight, class OnHit>
[[gnu::always_inline]] inline void walk_below_root(const TraceBvh& bvh, const Ray& ray,
                                                   const RayLanes<WalkLanes<kEight>>& lanes, float& far, float near,
                                                   OnHit& on_hit, unsigned root_hits, const float* root_enter,
                                                   const float* root_exit) {
  /// A box still to visit, with its entry and its own exit (before the far limit), to test it again when it comes up.
  struct Pending {
    std::uint32_t child, count;
    float enter, exit;
  };
  Pending stack[trace::kWideStackSize];
  std::size_t depth = 0;
  Pending at;
  // Goes on to the nearest of the boxes of `node` that the ray enters, and keeps the others to come back to. Built in
  // where it is asked for: called, it would hand `at` back through memory on every step of the walk.
  const auto descend = [&](const WideBvhNode& node, unsigned hits, const float* enter, const float* exit)
      __attribute__((always_inline)) {
    unsigned first = static_cast<unsigned>(std::countr_zero(hits));
    // Most nodes that a ray enters at all it enters through one box, which needs no order.
    if ((hits & (hits - 1)) != 0) {
      std::uint8_t ordered[8];
      const unsigned entered = order_slots(node, ray, hits, ordered);
      for (unsigned k = entered - 1; k > 0; --k) {
        const unsigned slot = ordered[k];
        stack[depth++] = {node.child[slot], node.count[slot], enter[slot], exit[slot]};
        // The walk is bound by memory: fetch what is likely to come up while the nearer boxes are walked.
        if (node.count[slot] == 0)
          __builtin_prefetch(&bvh.wide[node.child[slot]]);
        else
          __builtin_prefetch(&bvh.prepared[node.child[slot]]);
      }
      first = ordered[0];
    }
    at = {node.child[first], node.count[first], 0, 0};
  };
  descend(bvh.wide[0], root_hits, root_enter, root_exit);
  for (;;) {
    if (at.count == 0) {
      const WideBvhNode& node = bvh.wide[at.child];
      alignas(32) float enter[8], exit[8];
      const unsigned hits = entered_boxes<kEight>(node, ray, lanes, far, enter, exit);
      if (hits != 0) {
        descend(node, hits, enter, exit);
        continue;
      }
    } else if (!test_leaf(bvh, ray, at.child, at.count, far, near, on_hit)) {
      return;
    }
    // Taken from the stack, a box is tested again against the far limit as it is now.
    do {
      if (depth == 0) return;
      at = stack[--depth];
    } while (!(nan_skipping_min(at.exit, far) * trace::kSlabSlack >= at.enter));
  }
}

/// The walk over `wide`, four lanes at a time.
template <class OnHit>
QM_BVH_ROUNDED_AS_WRITTEN void wide_walk(const TraceBvh& bvh, const Ray& ray, float& far, float near, OnHit& on_hit) {
  if (std::isnan(near) || std::isnan(far)) return;  // no box is entered then
  RayLanes<Float4> lanes;
  spread_ray(ray, near, lanes);
  alignas(32) float enter[8], exit[8];
  const unsigned hits = entered_boxes<false>(bvh.wide[0], ray, lanes, far, enter, exit);
  if (hits != 0) walk_below_root<false>(bvh, ray, lanes, far, near, on_hit, hits, enter, exit);
}

#if QM_BVH_EIGHT_LANES
/// The walk on eight lanes below the root, whose boxes' entries and exits are `in` and `out`. All that it calls is
/// built into it: the test of eight boxes can only be built into a function for such processors, and the callback
/// and the triangle tests take its instructions there.
template <class OnHit>
QM_BVH_ROUNDED_AS_WRITTEN [[gnu::target("avx"), gnu::flatten, gnu::noinline]] void wide_walk_eight_below(
    const TraceBvh& bvh, const Ray& ray, float& far, float near, OnHit& on_hit, unsigned hits, Float8 in, Float8 out) {
  RayLanes<Float8> lanes;
  spread_ray(ray, near, lanes);
  // Read lane by lane where they are stored (a union read as the compilers define it): copied into a list of floats,
  // they would pass through the general registers.
  union Spans {
    Float8 lanes;
    float each[8];
  };
  const Spans enter{in}, exit{out};
  walk_below_root<true>(bvh, ray, lanes, far, near, on_hit, hits, enter.each, exit.each);
  // The compiler leaves a function that takes vectors of eight with the upper halves of the vector registers set.
  // The code it returns to is built for any processor, and its instructions would then wait on those halves: the
  // system's mathematical functions that a path calls next took several times as long.
  __builtin_ia32_vzeroupper();
}

/// The walk on eight lanes. Most rays enter none of the root's boxes, and leave having tested them in registers
/// alone, without the stack of the walk below.
template <class OnHit>
[[gnu::target("avx"), gnu::flatten]] void wide_walk_eight(const TraceBvh& bvh, const Ray& ray, float& far, float near,
                                                          OnHit& on_hit) {
  if (std::isnan(near) || std::isnan(far)) return;  // no box is entered then
  RayLanes<Float8> lanes;
  spread_ray(ray, near, lanes);
  const WideBvhNode& root = bvh.wide[0];
  Float8 in, out;
  const unsigned hits = entered_lanes<Float8, Int8>(root, ray, lanes, far, 0, in, out) & root.used;
  if (hits != 0) wide_walk_eight_below(bvh, ray, far, near, on_hit, hits, in, out);
}
#endif

/// The build on code made for any processor, which `bvh_build` takes where the processor has no wider instructions:
/// the same hierarchy.
Result<TraceBvh, TraceError> build_for_any_processor(std::span<const TraceTriangle> triangles);

}  // namespace bvh_detail

template <class OnHit>
[[gnu::always_inline]] inline void bvh_traverse(const TraceBvh& bvh, Vec3f origin, Vec3f direction, float& far,
                                                float near, OnHit&& on_hit) {
  if (bvh.nodes.empty()) return;
  const bvh_detail::Ray ray(origin, direction);
  if (!ray.finite) return;
  if (bvh.wide.empty()) return bvh_detail::binary_walk(bvh, ray, far, near, on_hit);
#if QM_BVH_EIGHT_LANES
  if (bvh_detail::kHasEightLanes) return bvh_detail::wide_walk_eight(bvh, ray, far, near, on_hit);
#endif
  bvh_detail::wide_walk(bvh, ray, far, near, on_hit);
}

}  // namespace qm
