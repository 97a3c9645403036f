#include "trace/bvh.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/check.h"

// The hierarchy of any triangles finds the nearest hit and every hit that testing each triangle finds, for rays that
// come from the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  constexpr std::size_t kRayBytes = sizeof(Vec3f) * 2;
  if (size < kRayBytes) return 0;
  std::vector<TraceTriangle> triangles((size - kRayBytes) / sizeof(TraceTriangle));
  std::memcpy(triangles.data(), data, triangles.size() * sizeof(TraceTriangle));
  Vec3f ray[2];
  std::memcpy(ray, data + size - kRayBytes, kRayBytes);
  const TraceBvh bvh = bvh_build(triangles).value();
  TraceBvh flat = bvh;
  const float inf = std::numeric_limits<float>::infinity();
  if (!flat.nodes.empty()) {
    flat.nodes = {{{-inf, -inf, -inf}, {inf, inf, inf}, 0, static_cast<std::uint16_t>(bvh.prepared.size()), 0}};
  }
  const auto nearest = [&](const TraceBvh& b) { return record_closest_hit(b, ray[0], ray[1], 0, inf); };
  const ClosestHit found = nearest(bvh), expected = nearest(flat);
  QM_CHECK(found.hit == expected.hit);
  QM_CHECK(!found.hit || found.t == expected.t);
  std::size_t hits = 0, all = 0;
  float far = inf;
  bvh_traverse(bvh, ray[0], ray[1], far, 0.0f, [&](std::uint32_t, float&, float, float, float) { ++hits; });
  far = inf;
  bvh_traverse(flat, ray[0], ray[1], far, 0.0f, [&](std::uint32_t, float&, float, float, float) { ++all; });
  QM_CHECK(hits == all);
  return 0;
}
