#include "trace/bvh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "trace/tests/fixtures/triangle_soup.h"

namespace qm {
namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();

TraceBvh built(const std::vector<TraceTriangle>& triangles) { return bvh_build(triangles).value(); }

/// The same triangles in a single leaf with an unbounded box, so that every one of them is tested.
TraceBvh every_triangle(const TraceBvh& bvh) {
  TraceBvh flat = bvh;
  flat.nodes = {{.min = {-kFar, -kFar, -kFar},
                 .max = {kFar, kFar, kFar},
                 .count = static_cast<std::uint16_t>(bvh.prepared.size())}};
  flat.wide.clear();
  return flat;
}

using Hits = std::vector<std::tuple<std::uint32_t, float, float, float>>;

/// Every hit in the order of the walk, with a callback that lowers the far limit at every other hit.
template <class Walk>
Hits walk_with(Walk&& walk) {
  Hits hits;
  float far = kFar;
  walk(far, [&](std::uint32_t triangle, float& limit, float t, float u, float v) {
    hits.emplace_back(triangle, t, u, v);
    if (hits.size() % 2 == 0) limit = t;
  });
  return hits;
}

Hits walk(const TraceBvh& bvh, Vec3f origin, Vec3f direction, float near) {
  return walk_with([&](float& far, auto&& on_hit) { bvh_traverse(bvh, origin, direction, far, near, on_hit); });
}

/// The same with four lanes at a time, which processors without eight take.
Hits walk_four_lanes(const TraceBvh& bvh, Vec3f origin, Vec3f direction, float near) {
  return walk_with([&](float& far, auto&& on_hit) {
    bvh_detail::wide_walk(bvh, bvh_detail::Ray(origin, direction), far, near, on_hit);
  });
}

std::vector<float> every_hit(const TraceBvh& bvh, Vec3f origin, Vec3f direction) {
  std::vector<float> hits;
  float far = kFar;
  bvh_traverse(bvh, origin, direction, far, 0.0f,
               [&](std::uint32_t, float&, float t, float, float) { hits.push_back(t); });
  std::ranges::sort(hits);
  return hits;
}

TEST(Bvh, NothingUsableGivesNoNodesAndNoHits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const std::vector<TraceTriangle>& soup :
       std::vector<std::vector<TraceTriangle>>{{},
                                               {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
                                                {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
                                                {{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}) {
    const TraceBvh bvh = built(soup);
    EXPECT_TRUE(bvh.nodes.empty());
    EXPECT_FALSE(record_closest_hit(bvh, {0.2f, 0.2f, 1}, {0, 0, -1}, 0, kFar).hit);
  }
}

TEST(Bvh, SingleTriangleIsOneLeafAndItsEdgeCounts) {
  const TraceBvh bvh = built({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
  ASSERT_EQ(bvh.nodes.size(), 1u);
  EXPECT_EQ(bvh.nodes[0].count, 1);
  EXPECT_EQ(bvh.nodes[0].offset, 0u);
  // On the hypotenuse u + v = 1, seen along an axis so that two direction components are 0.
  const ClosestHit hit = record_closest_hit(bvh, {0.5f, 0.5f, 2}, {0, 0, -1}, 0, kFar);
  ASSERT_TRUE(hit.hit);
  EXPECT_FLOAT_EQ(hit.t, 2);
  EXPECT_FLOAT_EQ(hit.u + hit.v, 1);
  EXPECT_FALSE(record_closest_hit(bvh, {0.5f, 0.51f, 2}, {0, 0, -1}, 0, kFar).hit);
  EXPECT_FALSE(record_closest_hit(bvh, {0.2f, 0.2f, 2}, {0, 0, -1}, 0, 1.5f).hit);
}

TEST(Bvh, CoincidentTrianglesSplitAtTheMiddleIntoLeavesOfFour) {
  const std::vector<TraceTriangle> stack(37, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const TraceBvh bvh = built(stack);
  std::size_t total = 0;
  for (const BvhNode& node : bvh.nodes) {
    if (node.count == 0) continue;
    EXPECT_LE(node.count, 4);
    total += node.count;
  }
  EXPECT_EQ(total, 37u);
  EXPECT_EQ(every_hit(bvh, {0.1f, 0.1f, -1}, {0, 0, 1}).size(), 37u);
}

// A ray with a zero direction component that runs along a box's face still meets the triangle edge on that face,
// whichever the face and the sign of the zero, in a single leaf and deep in a hierarchy.
TEST(Bvh, RayAlongABoxFaceMeetsTheEdgeOnIt) {
  const TraceTriangle left{{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}}, right{{1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const TraceTriangle& triangle : {left, right}) {
    std::vector<TraceTriangle> crowd{triangle};
    for (float x = 50; x < 90; x += 2) crowd.push_back({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
    for (const std::vector<TraceTriangle>& triangles : {std::vector{triangle}, crowd}) {
      const TraceBvh bvh = built(triangles);
      for (const float zero : {0.0f, -0.0f}) {
        const ClosestHit hit = record_closest_hit(bvh, {0, 0, 1}, {zero, zero, -1}, 0, kFar);
        ASSERT_TRUE(hit.hit) << triangles.size() << " " << std::signbit(zero);
        EXPECT_EQ(hit.triangle, 0u);
        EXPECT_FLOAT_EQ(hit.t, 1);
      }
    }
  }
}

TEST(Bvh, ClosestHitOfOverlappingTrianglesIsTheNearest) {
  std::vector<TraceTriangle> layers;
  for (const float z : {3.f, -2.f, 1.f, 5.f}) layers.push_back({{-1, -1, z}, {4, -1, z}, {-1, 4, z}});
  const ClosestHit hit = record_closest_hit(built(layers), {0, 0, 0}, {0, 0, 1}, 0, kFar);
  ASSERT_TRUE(hit.hit);
  EXPECT_FLOAT_EQ(hit.t, 1);
  EXPECT_EQ(hit.triangle, 2u);
}

// Of hits at the same distance the nearest-hit walk keeps the first it meets: in a stack of coincident triangles,
// which splits at the middle along x, the first triangle of the first leaf, or of the last leaf when the ray runs
// towards -x, whose second children come first.
TEST(Bvh, EqualHitsGoToTheFirstThatTheWalkMeets) {
  for (const auto& [size, last_leaf] : {std::pair{16u, 12u}, std::pair{37u, 34u}}) {
    const TraceBvh bvh = built(std::vector<TraceTriangle>(size, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    TraceBvh binary = bvh;
    binary.wide.clear();
    for (const TraceBvh* walked : std::array<const TraceBvh*, 2>{&bvh, &binary}) {
      for (const auto& [dx, winner] : {std::pair{0.01f, 0u}, std::pair{-0.01f, last_leaf}}) {
        const ClosestHit hit = record_closest_hit(*walked, {0.1f, 0.1f, -1}, {dx, 0, 1}, 0, kFar);
        ASSERT_TRUE(hit.hit);
        EXPECT_EQ(hit.triangle, winner) << size << " " << dx << " " << walked->wide.size();
      }
    }
  }
}

TEST(Bvh, CallbackThatStopsEndsTheWalkAfterOneHit) {
  std::vector<TraceTriangle> layers;
  for (int z = 1; z <= 20; ++z) layers.push_back({{-1, -1, float(z)}, {4, -1, float(z)}, {-1, 4, float(z)}});
  const TraceBvh bvh = built(layers);
  int calls = 0;
  EXPECT_TRUE(filter_hit(bvh, {0, 0, 0}, {0, 0, 1}, 0, kFar, [&](float, float, float, std::uint32_t) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_FALSE(filter_hit(bvh, {0, 0, 0}, {0, 0, 1}, 0, kFar, [&](float, float, float, std::uint32_t) {
    ++calls;
    return true;
  }));
  EXPECT_EQ(calls, 20);
}

// The hierarchy only narrows the field: it must find what testing every triangle finds.
TEST(Bvh, FindsWhatTestingEveryTriangleFinds) {
  TriangleSoup soup(7);
  const TraceBvh bvh = built(soup.awkward(3000));
  const TraceBvh flat = every_triangle(bvh);
  for (int ray = 0; ray < 3000; ++ray) {
    const Vec3f origin = soup.point(15);
    Vec3f direction = soup.point(1);
    if (ray % 3 == 0) direction = std::vector<Vec3f>{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}[ray % 9 / 3];
    const float near = ray % 5 == 0 ? 2.0f : 0.0f;
    const ClosestHit expected = record_closest_hit(flat, origin, direction, near, kFar);
    const ClosestHit found = record_closest_hit(bvh, origin, direction, near, kFar);
    ASSERT_EQ(found.hit, expected.hit) << ray;
    if (!found.hit) continue;
    EXPECT_EQ(found.t, expected.t) << ray;
    const bool any =
        filter_hit(bvh, origin, direction, near, kFar, [](float, float, float, std::uint32_t) { return false; });
    EXPECT_TRUE(any);
    EXPECT_EQ(every_hit(bvh, origin, direction), every_hit(flat, origin, direction)) << ray;
  }
}

// The wide layout is only a faster way through the same nodes: the callback sees the same hits in the same order.
TEST(Bvh, WideLayoutWalksLikeTheNodes) {
  TriangleSoup soup(11);
  const TraceBvh bvh = built(soup.awkward(20'000));
  ASSERT_FALSE(bvh.wide.empty());
  TraceBvh binary = bvh;
  binary.wide.clear();
  for (int ray = 0; ray < 4000; ++ray) {
    const Vec3f origin = soup.point(15);
    Vec3f direction = soup.point(1);
    if (ray % 3 == 0) direction = std::vector<Vec3f>{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}[ray % 9 / 3];
    const float near = ray % 5 == 0 ? 2.0f : 0.0f;
    const Hits expected = walk(binary, origin, direction, near);
    ASSERT_EQ(walk(bvh, origin, direction, near), expected) << ray;
    ASSERT_EQ(walk_four_lanes(bvh, origin, direction, near), expected) << ray;
  }
}

/// The hierarchy as the plain recursive build makes it, one run after the other with one forward scan to partition
/// each, written again from the description of the build rather than from its code.
class PlainBuild {
 public:
  explicit PlainBuild(const std::vector<TraceTriangle>& triangles) {
    for (std::uint32_t i = 0; i < triangles.size(); ++i) {
      const TraceTriangle& t = triangles[i];
      const Vec3f e1 = t.p1 - t.p0, e2 = t.p2 - t.p0;
      const double cx = double(e1.y) * e2.z - double(e1.z) * e2.y, cy = double(e1.z) * e2.x - double(e1.x) * e2.z,
                   cz = double(e1.x) * e2.y - double(e1.y) * e2.x;
      const double area2 = cx * cx + cy * cy + cz * cz;
      const auto square = [](Vec3f v) { return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z; };
      const double longest = std::max(square(e1), square(e2));
      if (!std::isfinite(area2) || !(area2 > 1e-14 * longest * longest)) continue;  // also not finite corners
      Item item{{}, i, {}};
      const auto along = [](Vec3f v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
      for (int a = 0; a < 3; ++a) {
        const float c0 = along(t.p0, a), c1 = along(t.p1, a), c2 = along(t.p2, a);
        item.box.low[a] = std::min({c0, c1, c2});
        item.box.high[a] = std::max({c0, c1, c2});
        item.centre[a] = (item.box.low[a] + item.box.high[a]) * 0.5f;
      }
      items_.push_back(item);
    }
    if (!items_.empty()) build(0, items_.size(), 0);
  }
  std::vector<BvhNode> nodes;
  std::vector<std::uint32_t> order;

 private:
  struct Box {
    float low[3] = {kFar, kFar, kFar}, high[3] = {-kFar, -kFar, -kFar};
    void grow(const float* lo, const float* hi) {
      for (int a = 0; a < 3; ++a) {
        if (lo[a] < low[a]) low[a] = lo[a];
        if (hi[a] > high[a]) high[a] = hi[a];
      }
    }
    void grow(const Box& b) { grow(b.low, b.high); }
    float area() const {
      if (!(low[0] <= high[0] && low[1] <= high[1] && low[2] <= high[2])) return 0;
      const float x = high[0] - low[0], y = high[1] - low[1], z = high[2] - low[2];
      return 2 * (x * y + y * z + z * x);
    }
    BvhNode node(std::uint32_t offset, std::size_t count, int axis) const {
      return {.min = {low[0], low[1], low[2]},
              .offset = offset,
              .max = {high[0], high[1], high[2]},
              .count = static_cast<std::uint16_t>(count),
              .axis = static_cast<std::uint8_t>(axis)};
    }
  };
  struct Item {
    Box box;
    std::uint32_t index;
    float centre[3];
  };
  static int bin(float centre, float low, float extent) {
    const float place = 12.0f * (centre - low) / extent;
    return !(place > 0) ? 0 : place >= 11 ? 11 : static_cast<int>(place);
  }

  void build(std::size_t begin, std::size_t end, int depth) {
    const std::size_t n = end - begin;
    Box box, centres;
    for (std::size_t i = begin; i < end; ++i) {
      box.grow(items_[i].box);
      centres.grow(items_[i].centre, items_[i].centre);
    }
    const auto leaf = [&] {
      nodes.push_back(box.node(static_cast<std::uint32_t>(begin), n, 0));
      for (std::size_t i = begin; i < end; ++i) order.push_back(items_[i].index);
    };
    if (n == 1 || (depth >= 48 && n <= 64)) return leaf();
    std::size_t half = n / 2;
    int axis = 0;
    if (depth < 48) {
      float best = kFar;
      int best_plane = -1;
      for (int a = 0; a < 3; ++a) {
        const float extent = centres.high[a] - centres.low[a];
        if (!(std::isfinite(extent) && extent > 0)) continue;
        Box boxes[12];
        std::size_t counts[12] = {};
        for (std::size_t i = begin; i < end; ++i) {
          const int b = bin(items_[i].centre[a], centres.low[a], extent);
          boxes[b].grow(items_[i].box);
          ++counts[b];
        }
        for (int plane = 0; plane < 11; ++plane) {
          Box lower, upper;
          std::size_t below = 0;
          for (int b = 0; b < 12; ++b) {
            (b <= plane ? lower : upper).grow(boxes[b]);
            if (b <= plane) below += counts[b];
          }
          if (below == 0 || below == n) continue;
          const float cost = float(below) * lower.area() + float(n - below) * upper.area();
          if (best_plane < 0 || cost < best) best = cost, best_plane = plane, axis = a;
        }
      }
      if (best_plane >= 0) {
        if (n <= 4 && float(n) <= best / std::max(box.area(), 1e-30f) + 1) return leaf();
        std::size_t front = begin;
        for (std::size_t i = begin; i < end; ++i) {
          if (bin(items_[i].centre[axis], centres.low[axis], centres.high[axis] - centres.low[axis]) <= best_plane)
            std::swap(items_[i], items_[front++]);
        }
        if (front > begin && front < end) half = front - begin;
      } else if (n <= 4) {
        return leaf();
      }
    }
    const std::size_t at = nodes.size();
    nodes.push_back(box.node(0, 0, axis));
    build(begin, begin + half, depth + 1);
    nodes[at].offset = static_cast<std::uint32_t>(nodes.size() - at);
    build(begin + half, end, depth + 1);
  }

  std::vector<Item> items_;
};

// Long runs are partitioned in parallel and their halves built side by side; the result must be what the plain build
// gives, node for node, with each prepared triangle made from its source.
TEST(Bvh, BuildsWhatThePlainRecursiveBuildBuilds) {
  const std::vector<TraceTriangle> triangles = TriangleSoup(13).awkward(150'000);
  const PlainBuild plain(triangles);
  const TraceBvh bvh = built(triangles);
  ASSERT_GT(plain.order.size(), 200'000u);  // long enough for the first runs to be partitioned in parallel
  EXPECT_TRUE(std::ranges::equal(bvh.nodes, plain.nodes));
  EXPECT_TRUE(std::ranges::equal(bvh.source_index, plain.order));
  ASSERT_EQ(bvh.prepared.size(), plain.order.size());
  for (std::size_t i = 0; i < bvh.prepared.size(); ++i) {
    const TraceTriangle& t = triangles[bvh.source_index[i]];
    ASSERT_EQ(bvh.prepared[i], (PreparedTriangle{t.p0, t.p1 - t.p0, t.p2 - t.p0})) << i;
  }
  // The build made for processors without the wider instructions gives the same.
  EXPECT_EQ(bvh_detail::build_for_any_processor(triangles).value(), bvh);
}

TEST(Bvh, SameNodesOnAnyNumberOfThreads) {
  const std::vector<TraceTriangle> triangles = TriangleSoup(3).awkward(150'000);
  TraceBvh one, eight;
  with_threads(1, [&] { one = built(triangles); });
  with_threads(8, [&] { eight = built(triangles); });
  EXPECT_EQ(one, eight);
  EXPECT_GT(one.nodes.size(), 1000u);
}

TEST(Bvh, NodesAreDepthFirstWithLeavesInOrder) {
  const std::vector<TraceTriangle> triangles = TriangleSoup(5).crowd(20'000, 10, 1);
  const TraceBvh bvh = built(triangles);
  ASSERT_EQ(bvh.prepared.size(), triangles.size());
  // Walking depth first meets the leaves in the order of their triangles, each inside its node's box.
  std::uint32_t next = 0;
  std::vector<std::size_t> todo{0};
  while (!todo.empty()) {
    const std::size_t at = todo.back();
    todo.pop_back();
    const BvhNode& node = bvh.nodes[at];
    if (node.count == 0) {
      todo.push_back(at + node.offset);
      todo.push_back(at + 1);
      continue;
    }
    EXPECT_EQ(node.offset, next);
    next += node.count;
    for (std::uint32_t i = node.offset; i < node.offset + node.count; ++i) {
      const TraceTriangle& t = triangles[bvh.source_index[i]];
      for (const Vec3f c : {t.p0, t.p1, t.p2}) {
        EXPECT_TRUE(c.x >= node.min.x && c.y >= node.min.y && c.z >= node.min.z && c.x <= node.max.x &&
                    c.y <= node.max.y && c.z <= node.max.z);
      }
    }
  }
  EXPECT_EQ(next, triangles.size());
}

}  // namespace
}  // namespace qm
