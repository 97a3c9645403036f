// Sun hours over a year (365 days, the sun every 30 minutes, 2,000 cells) in a garden of a terrain, a house and 100
// trees. Targets: four times the faces (100,000 from 25,000) in at most three times the time on all cores; eight
// threads at least five times as fast as one; one day's shade rays at most three times as long as the peer library's
// shadow queries on the same triangles and rays.

#include <cmath>
#include <thread>

#include <benchmark/benchmark.h>

#include "base/parallel.h"
#include "engine/cmd/sun_hours/sun_hours_grid.h"
#include "engine/tests/fixtures/test_session.h"
#include "model/edit/import.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/units.h"
#include "render/display_meshes.h"
#include "trace/bvh.h"
#include "trace/tests/fixtures/peer_scene.h"

namespace qm {
namespace {

constexpr double kMetre = kInchesPerMeter;
constexpr double kSide = 40 * kMetre;  // of the garden
constexpr double kCell = 0.8 * kMetre;

/// Rolling ground of `side` by `side` squares over the garden, as a terrain group.
void add_terrain(Model& model, std::uint32_t side) {
  IndexedMesh mesh;
  const double step = kSide / side;
  for (std::uint32_t y = 0; y <= side; ++y) {
    for (std::uint32_t x = 0; x <= side; ++x) {
      const auto here = static_cast<std::uint32_t>(mesh.positions.size());
      mesh.positions.push_back(
          {step * x, step * y, 20 * std::sin(x * 0.05) * std::cos(y * 0.04) + 0.01 * ((x + y) % 3)});
      if (x == side || y == side) continue;
      mesh.faces.push_back({{}, {here, here + 1, here + side + 2}, {}});
      mesh.faces.push_back({{}, {here, here + side + 2, here + side + 1}, {}});
    }
  }
  const DefinitionId terrain = put_definition(model);
  ComponentDefinition& definition = *definition_mut(model, terrain).value();
  definition.name = "Terrain";
  import_indexed_mesh(definition.entities, mesh).value();
  put_instance(model, Owner::root(), terrain);
}

/// A garden of about `faces` faces: its terrain makes up what the house and the trees leave.
struct Garden {
  explicit Garden(std::int64_t faces) {
    s.run("garden_time", {{"years", 15}});
    s.box_group({15 * kMetre, 15 * kMetre, 0}, {25 * kMetre, 23 * kMetre, 8 * kMetre});
    for (int i = 0; i < 100; ++i) {
      const Vec3 at{(2 + 3.6 * (i % 10)) * kMetre, (2 + 3.6 * (i / 10)) * kMetre, 0};
      if (at.x > 14 * kMetre && at.x < 26 * kMetre && at.y > 14 * kMetre && at.y < 24 * kMetre) continue;
      s.run("place_plant", {{"species", i % 2 ? "betula-pendula" : "acer-campestre"}, {"position", at}});
    }
    const std::int64_t others = static_cast<std::int64_t>(display_meshes(s.model).faces.size());
    const auto side = static_cast<std::uint32_t>(std::sqrt(std::max<double>(faces - others, 2) / 2));
    add_terrain(s.model, side);
    face_count = static_cast<std::int64_t>(display_meshes(s.model).faces.size());
  }

  TestSession s;
  std::int64_t face_count = 0;
  /// 50 by 40 cells.
  std::vector<Vec2> outline{{0, 0}, {50 * kCell, 0}, {50 * kCell, 40 * kCell}, {0, 40 * kCell}};
};

std::vector<MonthDay> whole_year() {
  std::vector<MonthDay> days;
  for (std::uint8_t month = 1; month <= 12; ++month)
    for (int day = 1; day <= days_in_month(month); ++day) days.push_back({month, static_cast<std::uint8_t>(day)});
  return days;
}

void SunHoursYear(benchmark::State& state) {
  const Garden garden(state.range(0));
  const std::vector<MonthDay> days = whole_year();
  const int threads =
      state.range(1) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : static_cast<int>(state.range(1));
  with_threads(threads, [&] {
    for (auto _ : state)
      benchmark::DoNotOptimize(compute_sun_hours(garden.s.model, garden.outline, days, kCell, 30).value());
  });
  state.counters["faces"] = static_cast<double>(garden.face_count);
}
BENCHMARK(SunHoursYear)
    ->ArgNames({"faces", "threads"})
    ->Args({25'000, 0})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({100'000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The triangles of the garden and the shade rays of 21 June from the ground of each cell.
struct ShadeRays {
  ShadeRays() : garden(100'000) {
    const RenderMesh mesh = display_meshes(garden.s.model);
    for (const MeshTriangle& t : mesh.triangles)
      triangles.push_back({mesh.positions[t.corners[0]], mesh.positions[t.corners[1]], mesh.positions[t.corners[2]]});
    const std::vector<MonthDay> day{{6, 21}};
    const SunHoursGrid grid = compute_sun_hours(garden.s.model, garden.outline, day, kCell, 30).value();
    std::vector<Vec3f> suns;
    for (int k = 0; k < 48; ++k) {
      const SunPosition sun = sun_position(172, garden.s.model.rendering.location, (k + 0.5) / 2);
      if (sun.altitude > 0) suns.push_back(to_vec3f(sun.direction));
    }
    for (std::uint64_t cell = 0; cell < grid.ground.size(); ++cell) {
      if (!grid.ground[cell]) continue;
      const Vec2 centre = grid_cell_centre(grid.origin_x, grid.origin_y, grid.spacing, grid.columns, cell);
      const Vec3f origin{static_cast<float>(centre.x), static_cast<float>(centre.y),
                         static_cast<float>(*grid.ground[cell] + 0.2 * kMetre)};
      for (const Vec3f& sun : suns) rays.emplace_back(origin, sun);
    }
  }

  Garden garden;
  std::vector<TraceTriangle> triangles;
  std::vector<std::pair<Vec3f, Vec3f>> rays;
};

const ShadeRays& shade_rays() {
  static const ShadeRays rays;
  return rays;
}

void SunShadeRays(benchmark::State& state) {
  const ShadeRays& scene = shade_rays();
  const TraceBvh bvh = bvh_build(scene.triangles).value();
  for (auto _ : state) {
    std::size_t shaded = 0;
    for (const auto& [origin, direction] : scene.rays) {
      float far = std::numeric_limits<float>::max();
      bool hit = false;
      bvh_traverse(bvh, origin, direction, far, 0.5f, [&](std::uint32_t, float& limit, float, float, float) {
        hit = true;
        limit = std::numeric_limits<float>::quiet_NaN();
      });
      shaded += hit ? 1 : 0;
    }
    benchmark::DoNotOptimize(shaded);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * scene.rays.size()));
}
BENCHMARK(SunShadeRays)->Unit(benchmark::kMillisecond);

#if defined(QM_PEER_HIERARCHY)

void PeerShadeRays(benchmark::State& state) {
  const ShadeRays& scene = shade_rays();
  const PeerScene peer(scene.triangles);
  for (auto _ : state) {
    std::size_t shaded = 0;
    for (const auto& [origin, direction] : scene.rays) shaded += peer.occluded(origin, direction, 0.5f) ? 1 : 0;
    benchmark::DoNotOptimize(shaded);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * scene.rays.size()));
}
BENCHMARK(PeerShadeRays)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
}  // namespace qm
