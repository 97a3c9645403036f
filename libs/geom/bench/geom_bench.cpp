#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "geom/box_tree.h"
#include "geom/delaunay.h"
#include "geom/loop_union.h"
#include "geom/tests/fixtures/random_shapes.h"
#include "geom/triangulate.h"

namespace qm {
namespace {

std::size_t argument(const benchmark::State& state, std::size_t index = 0) {
  return static_cast<std::size_t>(state.range(index));
}

void triangulate_star(benchmark::State& state) {
  const Shape shape = RandomShapes(1).perforated_star(argument(state, 0), argument(state, 1), 12);
  for (auto _ : state) benchmark::DoNotOptimize(triangulate_core(shape.front(), std::span(shape).subspan(1)));
}
BENCHMARK(triangulate_star)
    ->ArgNames({"points", "holes"})
    ->Args({5'000, 0})
    ->Args({5'000, 200})
    ->Args({50'000, 0})
    ->Unit(benchmark::kMillisecond);

void triangulate_quad(benchmark::State& state) {
  const std::vector<Vec3> quad{{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}};
  for (auto _ : state) benchmark::DoNotOptimize(triangulate_polygon(quad, {}, kUnitZ));
}
BENCHMARK(triangulate_quad);

/// Ten times the points should take at most twenty times as long.
void delaunay_random(benchmark::State& state) {
  const auto points = RandomShapes(2).plan_points(argument(state), 1000);
  for (auto _ : state) benchmark::DoNotOptimize(delaunay_triangulate(points));
}
BENCHMARK(delaunay_random)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void delaunay_grid(benchmark::State& state) {
  std::vector<Vec2> points;
  for (double x = 0; x < static_cast<double>(argument(state)); ++x) {
    for (double y = 0; y < static_cast<double>(argument(state)); ++y) points.push_back({x, y});
  }
  for (auto _ : state) benchmark::DoNotOptimize(delaunay_triangulate(points));
}
BENCHMARK(delaunay_grid)->ArgName("side")->Arg(140)->Arg(450)->Unit(benchmark::kMillisecond);

void union_of_loops(benchmark::State& state) {
  RandomShapes random(3);
  std::vector<Ring> loops;
  for (const Vec2 centre : random.plan_points(500, 100)) loops.push_back(random.star(centre, 40, 4, 6));
  for (auto _ : state) benchmark::DoNotOptimize(union_loops(loops));
}
BENCHMARK(union_of_loops)->Unit(benchmark::kMillisecond);

void box_tree_build(benchmark::State& state) {
  const auto boxes = RandomShapes(4).boxes(argument(state), 1000, 10);
  for (auto _ : state) benchmark::DoNotOptimize(BoxTree(boxes));
}
BENCHMARK(box_tree_build)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void box_tree_query(benchmark::State& state) {
  const auto boxes = RandomShapes(4).boxes(argument(state), 1000, 10);
  const BoxTree tree(boxes);
  std::size_t next = 0;
  for (auto _ : state) {
    tree.visit_overlapping(boxes[next++ % boxes.size()], [](std::uint32_t index) { benchmark::DoNotOptimize(index); });
  }
}
BENCHMARK(box_tree_query)->Arg(20'000)->Arg(200'000);

}  // namespace
}  // namespace qm
