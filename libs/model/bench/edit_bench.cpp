// Each benchmark has two sizes, the second four times the first. It should take at most six times as long.

#include <cmath>
#include <random>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "model/core/tolerances.h"
#include "model/edit/arcs.h"
#include "model/edit/follow_me.h"
#include "model/edit/import.h"
#include "model/edit/transform.h"
#include "model/edit/vertex_welder.h"

namespace qm {
namespace {

/// Times `edit` on fresh copies of `start`. Each begins with the memory that the last one freed given back, as it is
/// when a model is first imported: otherwise a small edit would find its memory ready while a large one, whose
/// memory the allocator had returned, would pay the kernel for fresh pages every time.
template <class Edit>
void measure(benchmark::State& state, const Entities& start, Edit edit) {
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    Entities entities = start;
    state.ResumeTiming();
    QM_CHECK(edit(entities).has_value());
    state.PauseTiming();
    entities = {};
    state.ResumeTiming();
  }
}

void measure_move(benchmark::State& state, const Entities& start) {
  const EntitySet all = select_all(start);
  const Mat4 shift = mat4_translation({3, 4, 5});
  measure(state, start, [&](Entities& entities) { return transform_geometry(entities, all, shift); });
}

/// Rolling ground: `side` by `side` squares of two triangles.
IndexedMesh ground_mesh(std::uint32_t side) {
  IndexedMesh mesh;
  for (std::uint32_t y = 0; y <= side; ++y) {
    for (std::uint32_t x = 0; x <= side; ++x) {
      const auto here = static_cast<std::uint32_t>(mesh.positions.size());
      mesh.positions.push_back({10.0 * x, 10.0 * y, 8 * std::sin(x * 0.3) * std::cos(y * 0.2)});
      if (x == side || y == side) continue;
      mesh.faces.push_back({{}, {here, here + 1, here + side + 2}, {}});
      mesh.faces.push_back({{}, {here, here + side + 2, here + side + 1}, {}});
    }
  }
  return mesh;
}

void SweepAlongSegments(benchmark::State& state) {
  Entities start;
  const ArcData bend{.radius = 1000, .end_angle = 1.5 * kPi};
  const std::vector<EdgeId> path = draw_arc(start, bend, state.range()).value().edges;
  const ArcData circle{.center = {1000, 0, 0}, .normal = kUnitY, .radius = 10, .end_angle = kTau};
  const FaceId profile = draw_arc(start, circle, 24).value().face.value();
  measure(state, start, [&](Entities& entities) { return follow_me_sweep(entities, profile, path); });
}
BENCHMARK(SweepAlongSegments)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond);

void MoveGroundVertices(benchmark::State& state) {
  Entities start;
  QM_CHECK(import_indexed_mesh(start, ground_mesh(std::lround(std::sqrt(state.range())) - 1)).has_value());
  measure_move(state, start);
}
BENCHMARK(MoveGroundVertices)->Arg(2'500)->Arg(10'000)->Unit(benchmark::kMillisecond);

void MoveCircleVertices(benchmark::State& state) {
  Entities start;
  QM_CHECK(draw_arc(start, {.radius = 1000, .end_angle = kTau}, state.range()).has_value());
  measure_move(state, start);
}
BENCHMARK(MoveCircleVertices)->Arg(2'500)->Arg(10'000)->Unit(benchmark::kMillisecond);

void ImportTriangles(benchmark::State& state) {
  const IndexedMesh mesh = ground_mesh(std::lround(std::sqrt(state.range() / 2)));
  measure(state, {}, [&](Entities& entities) { return import_indexed_mesh(entities, mesh); });
}
BENCHMARK(ImportTriangles)->Arg(125'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

/// Welds `positions` in order, as an import does.
void measure_welding(benchmark::State& state, const std::vector<Vec3>& positions, std::size_t expected) {
  for (auto _ : state) {
    VertexWelder welder(expected);
    for (const Vec3& position : positions) benchmark::DoNotOptimize(welder.insert(position));
    state.counters["points"] = static_cast<double>(welder.positions().size());
  }
}

/// The ends of `state.range()` short lines in rows, none shared: every position is a new point.
void WeldLineEnds(benchmark::State& state) {
  std::vector<Vec3> ends;
  for (std::int64_t i = 0; i < state.range(); ++i) {
    const Vec3 start{static_cast<double>(i % 1000) * 3, static_cast<double>(i / 1000) * 3, 0};
    ends.insert(ends.end(), {start, start + Vec3{1, 2, 0}});
  }
  measure_welding(state, ends, ends.size());
}
BENCHMARK(WeldLineEnds)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

/// `state.range()` new points strewn over a field, each at its own place within its cell.
void WeldScatteredPoints(benchmark::State& state) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> along(0, 1000);
  std::vector<Vec3> points;
  for (std::int64_t i = 0; i < state.range(); ++i) {
    points.push_back({along(random), along(random), along(random) / 100});
  }
  measure_welding(state, points, points.size());
}
BENCHMARK(WeldScatteredPoints)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

/// About `state.range()` new points in a cube, each a little over the tolerance from the next along every axis: as
/// crowded as points can stand, as a hostile file can make them.
void WeldCrowdedPoints(benchmark::State& state) {
  const auto side = std::lround(std::cbrt(static_cast<double>(state.range())));
  std::vector<Vec3> points;
  for (long x = 0; x < side; ++x) {
    for (long y = 0; y < side; ++y) {
      for (long z = 0; z < side; ++z) points.push_back(Vec3{1.1 * x, 1.1 * y, 1.1 * z} * kTolerance);
    }
  }
  measure_welding(state, points, points.size());
}
BENCHMARK(WeldCrowdedPoints)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

/// The corners of `state.range()` triangles of rolling ground, each triangle with its own, as a file of loose
/// triangles gives them: most positions repeat a point.
void WeldMeshCorners(benchmark::State& state) {
  const IndexedMesh mesh = ground_mesh(std::lround(std::sqrt(state.range() / 2)));
  std::vector<Vec3> corners;
  for (const IndexedFace& face : mesh.faces) {
    for (const std::uint32_t corner : face.outer) corners.push_back(mesh.positions[corner]);
  }
  measure_welding(state, corners, mesh.faces.size());
}
BENCHMARK(WeldMeshCorners)->Arg(200'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
