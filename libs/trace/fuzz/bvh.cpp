#include "trace/bvh.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/check.h"

// The bytes are read twice. As raw floats, of any magnitude, the wide layout must hand the callback the same hits in
// the same order as the nodes. As points on a grid of 1/64 within ±512, the hierarchy must find what testing every
// triangle finds: raw floats reach magnitudes (a direction of 1e-41, a triangle 1e13 long) at which the triangle test
// finds points far outside its triangle.
namespace qm {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

using Hits = std::vector<std::tuple<std::uint32_t, float, float, float>>;

Hits every_hit(const TraceBvh& bvh, Vec3f origin, Vec3f direction) {
  Hits hits;
  float far = kInf;
  bvh_traverse(bvh, origin, direction, far, 0.0f, [&](std::uint32_t triangle, float&, float t, float u, float v) {
    hits.emplace_back(triangle, t, u, v);
  });
  return hits;
}

/// The triangles and the ray (origin, direction) that `floats` give, nine a triangle and six the ray at the end.
std::pair<std::vector<TraceTriangle>, std::array<Vec3f, 2>> scene_of(const std::vector<float>& floats) {
  const auto point = [&](std::size_t at) { return Vec3f{floats[at], floats[at + 1], floats[at + 2]}; };
  std::vector<TraceTriangle> triangles((floats.size() - 6) / 9);
  for (std::size_t i = 0; i < triangles.size(); ++i) triangles[i] = {point(9 * i), point(9 * i + 3), point(9 * i + 6)};
  const std::size_t ray = floats.size() - 6;
  return {std::move(triangles), {point(ray), point(ray + 3)}};
}

void walks_agree(const std::vector<float>& floats) {
  const auto [triangles, ray] = scene_of(floats);
  const TraceBvh bvh = bvh_build(triangles).value();
  TraceBvh binary = bvh;
  binary.wide.clear();
  const Hits expected = every_hit(binary, ray[0], ray[1]);
  QM_CHECK(every_hit(bvh, ray[0], ray[1]) == expected);
  // Four lanes at a time, as processors without eight walk it.
  const bvh_detail::Ray walked(ray[0], ray[1]);
  if (bvh.wide.empty() || !walked.finite) return;
  Hits four;
  float far = kInf;
  auto record = [&](std::uint32_t triangle, float&, float t, float u, float v) {
    four.emplace_back(triangle, t, u, v);
  };
  bvh_detail::wide_walk(bvh, walked, far, 0.0f, record);
  QM_CHECK(four == expected);
}

/// The hierarchy may not invent a hit, nor miss one whose point its triangle's own box lets through: the triangle test
/// allows points a little beyond the edges, by a tenth of a millionth of an edge, and those can lie outside the box.
void finds_what_every_triangle_gives(const std::vector<float>& floats) {
  const auto [triangles, ray] = scene_of(floats);
  const TraceBvh bvh = bvh_build(triangles).value();
  std::set<std::uint32_t> any, boxed;  // of the hits of every triangle, and of those that pass their box too
  float nearest_any = kInf, nearest_boxed = kInf;
  const bvh_detail::Ray walked(ray[0], ray[1]);
  for (std::size_t i = 0; i < bvh.prepared.size(); ++i) {
    TraceBvh one{{{}}, {bvh.prepared[i]}, {bvh.source_index[i]}, {}};
    const TraceTriangle& t = triangles[bvh.source_index[i]];
    const BvhNode box{.min = {std::min({t.p0.x, t.p1.x, t.p2.x}), std::min({t.p0.y, t.p1.y, t.p2.y}),
                              std::min({t.p0.z, t.p1.z, t.p2.z})},
                      .max = {std::max({t.p0.x, t.p1.x, t.p2.x}), std::max({t.p0.y, t.p1.y, t.p2.y}),
                              std::max({t.p0.z, t.p1.z, t.p2.z})},
                      .count = 1};
    one.nodes[0] = {.min = {-kInf, -kInf, -kInf}, .max = {kInf, kInf, kInf}, .count = 1};
    for (const auto& [triangle, at, u, v] : every_hit(one, ray[0], ray[1])) {
      any.insert(triangle);
      nearest_any = std::min(nearest_any, at);
      // With its own distance as the far limit, as a walk for the nearest hit may test it.
      if (!bvh_detail::enters(box, walked, 0, at)) continue;
      boxed.insert(triangle);
      nearest_boxed = std::min(nearest_boxed, at);
    }
  }
  std::set<std::uint32_t> found;
  for (const auto& [triangle, at, u, v] : every_hit(bvh, ray[0], ray[1])) found.insert(triangle);
  QM_CHECK(std::ranges::includes(any, found) && std::ranges::includes(found, boxed));
  const ClosestHit closest = record_closest_hit(bvh, ray[0], ray[1], 0, kInf);
  QM_CHECK(closest.hit == !found.empty());
  QM_CHECK(!closest.hit || (closest.t >= nearest_any && closest.t <= nearest_boxed));
}

}  // namespace
}  // namespace qm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  if (size >= 6 * sizeof(float)) {
    std::vector<float> floats(size / sizeof(float));
    std::memcpy(floats.data(), data, floats.size() * sizeof(float));
    walks_agree(floats);
  }
  if (size >= 6 * sizeof(std::int16_t)) {
    std::vector<float> grid(size / sizeof(std::int16_t));
    for (std::size_t i = 0; i < grid.size(); ++i) {
      std::int16_t step;
      std::memcpy(&step, data + i * sizeof step, sizeof step);
      grid[i] = static_cast<float>(step) / 64;
    }
    finds_what_every_triangle_gives(grid);
  }
  return 0;
}
