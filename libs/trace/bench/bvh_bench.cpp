#include <vector>

#include <benchmark/benchmark.h>

#include "base/parallel.h"
#include "trace/bvh.h"
#include "trace/tests/fixtures/peer_scene.h"
#include "trace/tests/fixtures/triangle_soup.h"

namespace qm {
namespace {

/// A soup as dense as a scene: the build on 8 threads should be 6 times faster than on 1, and 4 times the triangles
/// should take at most 5 times as long. Only the build is timed: the hierarchy is let go with the clock stopped, as a
/// scene lets go of its own long after it was built.
void bvh_build_soup(benchmark::State& state) {
  const auto triangles = TriangleSoup(1).crowd(static_cast<std::size_t>(state.range(0)), 1000, 4);
  with_threads(static_cast<int>(state.range(1)), [&] {
    for (auto _ : state) {
      auto built = bvh_build(triangles);
      benchmark::DoNotOptimize(built);
      state.PauseTiming();
      built = TraceBvh{};
      state.ResumeTiming();
    }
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

/// Ours should build no slower, both on 8 threads, and answer closest hits at least half as fast.
void peer_build_soup(benchmark::State& state) {
  const auto triangles = TriangleSoup(1).crowd(1'000'000, 1000, 4);
  with_threads(8, [&] {
    for (auto _ : state) PeerScene built(triangles, 8);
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
