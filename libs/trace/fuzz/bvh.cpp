#include "trace/bvh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "base/check.h"

// The bytes are read twice. As raw floats, of any magnitude, the wide layout must hand the callback the same hits in
// the same order as the nodes. As points on a grid of 1/64 within ±512, the hierarchy must find the nearest hit and
// every hit that testing each triangle finds: at the magnitudes that raw floats reach (a direction of 1e-41, a
// triangle 1e13 long), the triangle test reports hits outside its own triangle's box, which no box can agree with.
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
  std::vector<TraceTriangle> triangles((floats.size() - 6) / 9);
  if (!triangles.empty()) std::memcpy(triangles.data(), floats.data(), triangles.size() * sizeof(TraceTriangle));
  std::array<Vec3f, 2> ray;
  std::memcpy(ray.data(), floats.data() + floats.size() - 6, sizeof ray);
  return {std::move(triangles), ray};
}

void walks_agree(const std::vector<float>& floats) {
  const auto [triangles, ray] = scene_of(floats);
  const TraceBvh bvh = bvh_build(triangles).value();
  TraceBvh binary = bvh;
  binary.wide.clear();
  QM_CHECK(every_hit(bvh, ray[0], ray[1]) == every_hit(binary, ray[0], ray[1]));
}

void finds_what_every_triangle_gives(const std::vector<float>& floats) {
  const auto [triangles, ray] = scene_of(floats);
  const TraceBvh bvh = bvh_build(triangles).value();
  TraceBvh flat = bvh;
  if (!flat.nodes.empty()) {
    flat.nodes = {{{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}, 0, static_cast<std::uint16_t>(bvh.prepared.size()), 0}};
    flat.wide.clear();
  }
  const ClosestHit found = record_closest_hit(bvh, ray[0], ray[1], 0, kInf);
  const ClosestHit expected = record_closest_hit(flat, ray[0], ray[1], 0, kInf);
  QM_CHECK(found.hit == expected.hit);
  QM_CHECK(!found.hit || found.t == expected.t);
  QM_CHECK(every_hit(bvh, ray[0], ray[1]).size() == every_hit(flat, ray[0], ray[1]).size());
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
