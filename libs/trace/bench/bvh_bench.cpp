#include <vector>

#include <benchmark/benchmark.h>

#if defined(QM_PEER_HIERARCHY)
#include <embree3/rtcore.h>
#endif

#include "base/parallel.h"
#include "trace/bvh.h"
#include "trace/tests/fixtures/triangle_soup.h"

namespace qm {
namespace {

/// A soup as dense as a scene: the build on 8 threads should be 6 times faster than on 1, and 4 times the triangles
/// should take at most 5 times as long.
void bvh_build_soup(benchmark::State& state) {
  const auto triangles = TriangleSoup(1).crowd(static_cast<std::size_t>(state.range(0)), 1000, 4);
  with_threads(static_cast<int>(state.range(1)), [&] {
    for (auto _ : state) benchmark::DoNotOptimize(bvh_build(triangles));
  });
}
BENCHMARK(bvh_build_soup)
    ->ArgNames({"triangles", "threads"})
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 8})
    ->Args({4'000'000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

using Rays = std::vector<std::pair<Vec3f, Vec3f>>;

Rays random_rays(TriangleSoup& soup) {
  Rays rays(100'000);
  for (auto& [origin, direction] : rays) origin = soup.point(1000), direction = soup.point(1);
  return rays;
}

/// Closest hits of random rays through the soup, on one thread.
void bvh_closest_hits(benchmark::State& state) {
  TriangleSoup soup(2);
  const TraceBvh bvh = bvh_build(soup.crowd(1'000'000, 1000, 4)).value();
  const Rays rays = random_rays(soup);
  for (auto _ : state) {
    int hits = 0;
    for (const auto& [origin, direction] : rays) {
      hits += record_closest_hit(bvh, origin, direction, 0, std::numeric_limits<float>::infinity()).hit;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rays.size()));
}
BENCHMARK(bvh_closest_hits)->Unit(benchmark::kMillisecond);

#if defined(QM_PEER_HIERARCHY)

/// The same soup in the peer library, built at its medium quality: ours should build no slower on 8 threads and
/// answer closest hits at least half as fast.
class PeerScene {
 public:
  explicit PeerScene(const std::vector<TraceTriangle>& triangles) : device_(rtcNewDevice(nullptr)) {
    scene_ = rtcNewScene(device_);
    rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_MEDIUM);
    RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), 3 * triangles.size()));
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), triangles.size()));
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      const TraceTriangle& t = triangles[i];
      for (const auto& [corner, p] : {std::pair{0, t.p0}, {1, t.p1}, {2, t.p2}}) {
        vertices[9 * i + 3 * corner] = p.x;
        vertices[9 * i + 3 * corner + 1] = p.y;
        vertices[9 * i + 3 * corner + 2] = p.z;
        indices[3 * i + corner] = static_cast<unsigned>(3 * i + corner);
      }
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene_, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene_);
  }
  PeerScene(const PeerScene&) = delete;
  ~PeerScene() {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
  }

  bool hit(Vec3f origin, Vec3f direction) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit ray{};
    ray.ray.org_x = origin.x, ray.ray.org_y = origin.y, ray.ray.org_z = origin.z;
    ray.ray.dir_x = direction.x, ray.ray.dir_y = direction.y, ray.ray.dir_z = direction.z;
    ray.ray.tnear = 0;
    ray.ray.tfar = std::numeric_limits<float>::infinity();
    ray.ray.mask = ~0u;
    ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &context, &ray);
    return ray.hit.geomID != RTC_INVALID_GEOMETRY_ID;
  }

 private:
  RTCDevice device_;
  RTCScene scene_;
};

void peer_build_soup(benchmark::State& state) {
  const auto triangles = TriangleSoup(1).crowd(1'000'000, 1000, 4);
  with_threads(8, [&] {
    for (auto _ : state) PeerScene built(triangles);
  });
}
BENCHMARK(peer_build_soup)->Unit(benchmark::kMillisecond)->UseRealTime();

void peer_closest_hits(benchmark::State& state) {
  TriangleSoup soup(2);
  const PeerScene scene(soup.crowd(1'000'000, 1000, 4));
  const Rays rays = random_rays(soup);
  for (auto _ : state) {
    int hits = 0;
    for (const auto& [origin, direction] : rays) hits += scene.hit(origin, direction);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rays.size()));
}
BENCHMARK(peer_closest_hits)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
}  // namespace qm
