#include "trace/bvh.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "base/check.h"

// The hierarchy of any triangles finds the nearest hit and every hit that testing each triangle finds, for rays that
// come from the same bytes, and its wide layout hands the callback the same hits in the same order as its nodes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  constexpr std::size_t kRayBytes = sizeof(Vec3f) * 2;
  if (size < kRayBytes) return 0;
  std::vector<TraceTriangle> triangles((size - kRayBytes) / sizeof(TraceTriangle));
  std::memcpy(triangles.data(), data, triangles.size() * sizeof(TraceTriangle));
  Vec3f ray[2];
  std::memcpy(ray, data + size - kRayBytes, kRayBytes);
  const TraceBvh bvh = bvh_build(triangles).value();
  TraceBvh flat = bvh, binary = bvh;
  binary.wide.clear();
  const float inf = std::numeric_limits<float>::infinity();
  if (!flat.nodes.empty()) {
    flat.nodes = {{{-inf, -inf, -inf}, {inf, inf, inf}, 0, static_cast<std::uint16_t>(bvh.prepared.size()), 0}};
    flat.wide.clear();
  }
  const auto nearest = [&](const TraceBvh& b) { return record_closest_hit(b, ray[0], ray[1], 0, inf); };
  const ClosestHit found = nearest(bvh), expected = nearest(flat);
  QM_CHECK(found.hit == expected.hit);
  QM_CHECK(!found.hit || found.t == expected.t);
  const auto every_hit = [&](const TraceBvh& b) {
    std::vector<std::tuple<std::uint32_t, float, float, float>> hits;
    float far = inf;
    bvh_traverse(b, ray[0], ray[1], far, 0.0f, [&](std::uint32_t triangle, float&, float t, float u, float v) {
      hits.emplace_back(triangle, t, u, v);
    });
    return hits;
  };
  const auto hits = every_hit(bvh);
  QM_CHECK(hits.size() == every_hit(flat).size());
  QM_CHECK(hits == every_hit(binary));
  return 0;
}
