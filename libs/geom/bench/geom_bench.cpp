/*
 * Times triangulation, Delaunay meshing, loop union, box-tree building and queries, and outline
 * union with Google Benchmark. The functions build their input before the state loop, so that only
 * the call under test is timed, and pass what comes out to `DoNotOptimize` or a check so that the
 * work cannot be dropped. Sizes given at registration reach them through `argument`. The last two
 * put the same pair of discs through `outline_union` and through Clipper directly, so their
 * figures are read side by side.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include "base/check.h"
#include "geom/box_tree.h"
#include "geom/delaunay.h"
#include "geom/integer_grid.h"
#include "geom/loop_union.h"
#include "geom/outline_boolean.h"
#include "geom/tests/fixtures/random_shapes.h"
#include "geom/triangulate.h"

namespace qm {
namespace {

// The library keeps arguments as signed 64-bit numbers; those registered here are never negative,
// so the cast keeps their value.
std::size_t argument(const benchmark::State& state, std::size_t index = 0) {
  return static_cast<std::size_t>(state.range(index));
}

void triangulate_star(benchmark::State& state) {
  const Shape shape = RandomShapes(1).perforated_star(argument(state, 0), argument(state, 1), 12);
  // The first ring goes in as the outline and the rings after it as holes, as a view that copies
  // nothing.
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

// A lattice is full of ties, as the four corners of a cell lie on one circle. The sides of 140 and
// 450 give 19,600 and 202,500 points, close to the sizes of `delaunay_random`.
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
  // The temporary tree dies within the iteration, so the figure includes freeing it.
  for (auto _ : state) benchmark::DoNotOptimize(BoxTree(boxes));
}
BENCHMARK(box_tree_build)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void box_tree_query(benchmark::State& state) {
  const auto boxes = RandomShapes(4).boxes(argument(state), 1000, 10);
  const BoxTree tree(boxes);
  std::size_t next = 0;
  for (auto _ : state) {
    // Each iteration asks with the next of the tree's own boxes, wrapping round at the end, so the
    // figure averages over many places. The visitor returns nothing, so no query ends early.
    tree.visit_overlapping(boxes[next++ % boxes.size()], [](std::uint32_t index) { benchmark::DoNotOptimize(index); });
  }
}
BENCHMARK(box_tree_query)->Arg(20'000)->Arg(200'000);

}  // namespace
}  // namespace qm

namespace qm {
namespace {

/// Two wavy discs of `points` points each that touch at one point: their union is one ring that passes that point
/// twice, which the last pass of a strictly simple boolean parts.
std::vector<Shape> touching_discs(std::size_t points) {
  const auto disc = [&](Vec2 centre, double start) {
    Ring ring;
    for (std::size_t i = 0; i < points; ++i) {
      const double angle = start + 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(points);
      // The radius runs between 9.7 and 10 and is 10 at the angles 0 and pi, where discs with
      // centres 20 apart meet.
      const double radius = 10 - 0.3 * std::pow(std::sin(20 * angle), 2);
      ring.push_back(centre + Vec2{std::cos(angle), std::sin(angle)} * radius);
    }
    // Sine and cosine of pi are rounded, which would leave the second disc's first point slightly
    // off; setting it makes both rings share exactly the same point.
    ring.front() = {10, 0};
    return ring;
  };
  return {{disc({0, 0}, 0)}, {disc({20, 0}, std::numbers::pi)}};
}

void union_parted(benchmark::State& state) {
  const std::vector<Shape> discs = touching_discs(argument(state));
  for (auto _ : state) {
    // Wrapping the discs in the outer vector copies them, and that copy is timed too.
    const std::vector<Shape> parted = outline_union(std::vector<std::vector<Shape>>{discs});
    QM_CHECK(parted.size() == 2);
  }
}
BENCHMARK(union_parted)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

/// The same union as the library parts it on its own, for a figure in the same run.
void union_parted_by_the_library(benchmark::State& state) {
  const std::vector<Shape> discs = touching_discs(argument(state));
  const IntegerGrid grid = *IntegerGrid::covering(*outline_bounds(discs), 29);
  ClipperLib::Paths paths;
  for (const Shape& shape : discs) {
    ClipperLib::Path& path = paths.emplace_back();
    // Clipper takes integer coordinates. Snapping comes before the timed loop, so it is not in
    // this figure, whereas `union_parted` times its whole call.
    for (const Vec2 p : shape.front()) path.emplace_back(grid.snap(p).x, grid.snap(p).y);
  }
  for (auto _ : state) {
    // A new engine for each iteration keeps adding the paths within the timed work.
    ClipperLib::Clipper engine(ClipperLib::ioStrictlySimple);
    engine.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    engine.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero);
    QM_CHECK(tree.ChildCount() == 2);
  }
}
BENCHMARK(union_parted_by_the_library)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
