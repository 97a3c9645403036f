// The terrain edits on terrains of 250,000 and 1,000,000 triangles of the same density. Target: an edit costs at most
// 1.3 times as much on the larger; a grid of 200,000 cells at most 4.5 times one of 50,000.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "model/edit/import.h"
#include "model/terrain/add_detail.h"
#include "model/terrain/drape.h"
#include "model/terrain/flip_edge.h"
#include "model/terrain/sculpt.h"
#include "model/terrain/smoove.h"
#include "model/terrain/stamp.h"
#include "model/terrain/terrain_generators.h"
#include "model/tests/fixtures/terrains.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

constexpr double kStep = 10;

/// Rolling ground of `side` by `side` squares of two triangles, imported as it comes from a file: no two coplanar.
const Entities& rolling_terrain(std::uint32_t side) {
  static std::map<std::uint32_t, Entities> made;
  if (const auto found = made.find(side); found != made.end()) return found->second;
  IndexedMesh mesh;
  for (std::uint32_t y = 0; y <= side; ++y) {
    for (std::uint32_t x = 0; x <= side; ++x) {
      const auto here = static_cast<std::uint32_t>(mesh.positions.size());
      mesh.positions.push_back(
          {kStep * x, kStep * y, 8 * std::sin(x * 0.3) * std::cos(y * 0.2) + 0.01 * ((x * 7 + y * 3) % 5)});
      if (x == side || y == side) continue;
      mesh.faces.push_back({{}, {here, here + 1, here + side + 2}, {}});
      mesh.faces.push_back({{}, {here, here + side + 2, here + side + 1}, {}});
    }
  }
  Entities& terrain = made[side];
  import_indexed_mesh(terrain, mesh).value();
  index_query_box(terrain, {{0, 0, 0}, {1, 1, 1}}, 0);  // Builds the spatial index, which copies share.
  return terrain;
}

/// The side of a terrain of about this many triangles.
std::uint32_t side_for(std::int64_t triangles) { return static_cast<std::uint32_t>(std::sqrt(triangles / 2.0)); }

template <class Edit>
void measure(benchmark::State& state, Edit edit) {
  const Entities& start = rolling_terrain(side_for(state.range()));
  // The same place in both, so that only the size of the rest differs.
  const double middle = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    Entities entities = start;
    state.ResumeTiming();
    QM_CHECK(edit(entities, middle).has_value());
    state.PauseTiming();
    entities = {};
    state.ResumeTiming();
  }
}

void Smoove(benchmark::State& state) {
  measure(state, [](Entities& e, double m) { return smoove_terrain(e, {m + 3, m + 4, 0}, 60, 12); });
}

void Stamp(benchmark::State& state) {
  measure(state, [](Entities& e, double m) {
    const std::vector<Vec3> shed{{m, m, 0}, {m + 43, m, 0}, {m + 43, m + 31, 0}, {m, m + 31, 0}};
    return stamp_footprint(e, shed, 20, 3);
  });
}

void Drape(benchmark::State& state) {
  measure(state, [](Entities& e, double m) {
    std::vector<Segment> path;
    for (int i = 0; i < 100; ++i) {
      const auto at = [&](int k) { return Vec3{m - 150 + 3.1 * k, m + 20 * std::sin(k * 0.1) + 0.37, 50}; };
      path.push_back({at(i), at(i + 1)});
    }
    return drape_edges(e, path);
  });
}

void AddDetail(benchmark::State& state) {
  measure(state, [](Entities& e, double m) {
    const std::vector<FaceId> faces = index_query_box(e, {{m, m, -100}, {m + 20, m + 20, 100}}, 0);
    return add_terrain_detail(e, faces);
  });
}

void FlipEdge(benchmark::State& state) {
  measure(state, [](Entities& e, double m) {
    return flip_terrain_edge(e, flip_edge_near(e, {m + 4, m + 5.5, 0}).value());
  });
}

void GridTerrain(benchmark::State& state) {
  const double cells = static_cast<double>(state.range());
  for (auto _ : state) {
    Entities entities;
    const TerrainMesh grid = terrain_from_grid(std::sqrt(cells) * kStep, std::sqrt(cells) * kStep, kStep).value();
    QM_CHECK(import_terrain_geometry(entities, grid).has_value());
    benchmark::DoNotOptimize(entities);
  }
}

BENCHMARK(Smoove)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(Stamp)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(Drape)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(AddDetail)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FlipEdge)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(GridTerrain)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

namespace qm {
namespace {

/// Contour lines of 200,000 points in all, as a survey would give them: rings around a hill, every point on one.
std::vector<Segment> contour_rings(std::size_t points) {
  std::vector<Segment> segments;
  const std::size_t per_ring = 400;
  for (std::size_t ring = 0; segments.size() < points / 2; ++ring) {
    const double radius = 50 + 25.0 * static_cast<double>(ring);
    for (std::size_t i = 0; i < per_ring && segments.size() < points / 2; ++i) {
      const auto at = [&](std::size_t k) {
        const double angle = kTau * static_cast<double>(k) / per_ring;
        return Vec3{radius * std::cos(angle) * (1 + 0.1 * std::sin(3 * angle)), radius * std::sin(angle),
                    1000 - static_cast<double>(ring)};
      };
      segments.push_back({at(2 * i), at(2 * i + 1)});
    }
  }
  return segments;
}

void ContourTerrain(benchmark::State& state) {
  const std::vector<Segment> contours = contour_rings(200'000);
  for (auto _ : state) benchmark::DoNotOptimize(terrain_from_contours(contours).value());
}

/// The same points triangulated by qdelaunay, the command-line program, reading them from a file.
void ContourPointsByQdelaunay(benchmark::State& state) {
  const std::vector<Segment> contours = contour_rings(200'000);
  const std::string input = "/tmp/quillmere-contours.txt";
  {
    FILE* file = std::fopen(input.c_str(), "w");
    QM_CHECK(file != nullptr);
    std::fprintf(file, "2\n%zu\n", 2 * contours.size());
    for (const Segment& s : contours) std::fprintf(file, "%.17g %.17g\n%.17g %.17g\n", s.a.x, s.a.y, s.b.x, s.b.y);
    std::fclose(file);
  }
  const std::string command = "qdelaunay Qt i < " + input + " > /dev/null";
  for (auto _ : state) QM_CHECK(std::system(command.c_str()) == 0);
  std::remove(input.c_str());
}

BENCHMARK(ContourTerrain)->Unit(benchmark::kMillisecond);
BENCHMARK(ContourPointsByQdelaunay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

namespace qm {
namespace {

constexpr double kMetre = 39.37007874015748;

/// A brush of 1 m dragged to and fro over a plot of ground in squares of a metre: 10,000 points 0.29 m apart in rows
/// 0.29 m apart, each step two samples and the first and last three, 20,001 in all, so that the ground under it is
/// refined as far as it goes.
SculptStroke heavy_stroke() {
  SculptStroke stroke{.radius = kMetre, .strength = 0.2 * kMetre, .mode = SculptMode::Raise};
  constexpr int kPerRow = 100;
  for (int i = 0; i < 10'000; ++i) {
    const int row = i / kPerRow;
    const int along = row % 2 == 0 ? i % kPerRow : kPerRow - 1 - i % kPerRow;
    stroke.path.push_back(Vec2{0.5 + 0.29 * along, 0.5 + 0.29 * row} * kMetre);
  }
  const auto lengthen = [](Vec2& end, Vec2 next) { end = end + (end - next); };
  lengthen(stroke.path.front(), stroke.path[1]);
  lengthen(stroke.path.back(), stroke.path[stroke.path.size() - 2]);
  return stroke;
}

/// A plot of 30 by 30 m in squares of a metre, within 430 by 430 m of coarse ground.
const Entities& plot_of_30_m() {
  static const Entities ground =
      plot_in_coarse_ground(30, kMetre, {Vec2{-200, -200} * kMetre, Vec2{230, 230} * kMetre});
  return ground;
}

void HeavySculptStroke(benchmark::State& state) {
  const SculptStroke stroke = heavy_stroke();
  QM_CHECK(stroke_samples(stroke).size() == 20'001);
  for (auto _ : state) {
    Entities entities = plot_of_30_m();
    const ModelResult<SculptResult> result = sculpt_terrain(entities, stroke);
    state.counters["done"] = result.has_value();
    if (!result) continue;
    state.counters["triangles"] = static_cast<double>(result->after.triangles.size());
    state.counters["fill_m3"] = result->volumes.fill / (kMetre * kMetre * kMetre);
  }
}

/// The cut and fill of that stroke, over the whole of what it rebuilt laid over itself, which gives up at the most
/// pairs an overlay may try, and over the triangles whose corners moved.
void HeavyStrokeCutFill(benchmark::State& state, bool overlay) {
  static const SculptResult stroke = [] {
    Entities entities = plot_of_30_m();
    return sculpt_terrain(entities, heavy_stroke()).value();
  }();
  for (auto _ : state) {
    if (overlay) {
      const ModelResult<CutFill> volumes = cut_fill_volumes(stroke.before, stroke.after);
      state.counters["found"] = volumes.has_value();
      if (volumes) state.counters["fill_m3"] = volumes->fill / (kMetre * kMetre * kMetre);
    } else {
      const CutFill volumes = height_change_volumes(stroke.before, stroke.after);
      state.counters["fill_m3"] = volumes.fill / (kMetre * kMetre * kMetre);
    }
  }
}

BENCHMARK(HeavySculptStroke)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HeavyStrokeCutFill, overlay, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HeavyStrokeCutFill, changed, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
