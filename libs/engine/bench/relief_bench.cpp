// The terrain relief switched off and on with 1,250 and 5,000 groups standing on the terrain. Target: at most 4.5 times
// as long with four times the groups.

#include <cmath>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/tests/fixtures/test_session.h"
#include "model/core/model.h"
#include "model/edit/import.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

void ReliefOffAndOn(benchmark::State& state) {
  const auto groups = static_cast<int>(state.range());
  TestSession s;
  // A sloping terrain of 200 by 200 squares that holds every group.
  const Json terrain = s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {4000, 4000}}, {"spacing", 20}});
  s.run("sandbox_smoove",
        {{"group", terrain["group"]}, {"center", {2000, 2000, 0}}, {"radius", 2500}, {"height", 300}});
  s.run("tag_add", {{"name", "Terrain"}});
  s.run("tag_set", {{"tag", "Terrain"}, {"ids", {terrain["group"]}}});
  const int side = static_cast<int>(std::ceil(std::sqrt(groups)));
  for (int i = 0; i < groups; ++i) {
    const Vec3 at{100 + 3800.0 * (i % side) / side, 100 + 3800.0 * (i / side) / side, 300};
    put_instance(s.model, Owner::root(), put_definition(s.model, unit_box()), mat4_translation(at));
  }
  s.run("toggle_relief", {{"on", false}});
  s.run("toggle_relief", {{"on", true}});
  for (auto _ : state) {
    s.run("toggle_relief", {{"on", false}});
    s.run("toggle_relief", {{"on", true}});
  }
}

BENCHMARK(ReliefOffAndOn)->Arg(1'250)->Arg(5'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

namespace qm {
namespace {

/// A terrain group of rolling ground, `side` by `side` squares of two triangles that are never coplanar.
Model rolling_terrain_group(std::uint32_t side) {
  IndexedMesh mesh;
  for (std::uint32_t y = 0; y <= side; ++y) {
    for (std::uint32_t x = 0; x <= side; ++x) {
      const auto here = static_cast<std::uint32_t>(mesh.positions.size());
      mesh.positions.push_back(
          {10.0 * x, 10.0 * y, 8 * std::sin(x * 0.3) * std::cos(y * 0.2) + 0.01 * ((x * 7 + y * 3) % 5)});
      if (x == side || y == side) continue;
      mesh.faces.push_back({{}, {here, here + 1, here + side + 2}, {}});
      mesh.faces.push_back({{}, {here, here + side + 2, here + side + 1}, {}});
    }
  }
  Model model;
  const DefinitionId terrain = put_definition(model);
  import_indexed_mesh(definition_mut(model, terrain).value()->entities, mesh).value();
  put_instance(model, Owner::root(), terrain);
  return model;
}

/// Target: Smoove and its undo cost at most 1.3 times as much on a terrain of 1,000,000 triangles as on one of 250,000.
void SmooveAndUndo(benchmark::State& state) {
  TestSession s(rolling_terrain_group(static_cast<std::uint32_t>(std::sqrt(state.range() / 2.0))));
  const Json smoove{{"group", "i" + std::to_string(s.model.root.instances.ids().front().value)},
                    {"center", {1003, 1004, 0}},
                    {"radius", 60},
                    {"height", 12}};
  s.run("sandbox_smoove", smoove);  // The first command checks and indexes the whole model.
  s.run("undo");
  for (auto _ : state) {
    s.run("sandbox_smoove", smoove);
    s.run("undo");
  }
}

BENCHMARK(SmooveAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

/// Runs a command and its undo on terrains of 250,000 and 1,000,000 triangles. Target: at most 1.3 times as much on
/// the larger. The command names the terrain group by `terrain_key`; `prepare` adds what else it needs.
void CommandAndUndo(benchmark::State& state, std::string_view command, const Json& arguments,
                    const std::string& terrain_key = "terrain",
                    const std::function<void(TestSession&, Json&)>& prepare = {}) {
  TestSession s(rolling_terrain_group(static_cast<std::uint32_t>(std::sqrt(state.range() / 2.0))));
  Json with_terrain = arguments;
  with_terrain[terrain_key] = "i" + std::to_string(s.model.root.instances.ids().front().value);
  if (prepare) prepare(s, with_terrain);
  s.run(command, with_terrain);  // The first command checks and indexes the whole model.
  s.run("undo");
  for (auto _ : state) {
    s.run(command, with_terrain);
    s.run("undo");
  }
}

/// A stroke of 20 dabs, 10 apart.
void SculptStrokeAndUndo(benchmark::State& state) {
  Json path = Json::array();
  for (int i = 0; i < 20; ++i) path.push_back({1003 + 10 * i, 1004, 0});
  CommandAndUndo(state, "garden_raise_lower", {{"path", path}});
}

/// An area of 200 points with a kerb.
void AreaWithKerbAndUndo(benchmark::State& state) {
  Json outline = Json::array();
  for (int i = 0; i < 200; ++i) {
    const double angle = kTau * i / 200;
    outline.push_back({1003 + 150 * std::cos(angle), 1004 + 150 * std::sin(angle), 0});
  }
  CommandAndUndo(state, "garden_paving", {{"outline", outline}, {"edging", "kerb"}});
}

/// A square of `side` at the middle of the terrain.
Json square_at_middle(double side) {
  return {{1003, 1004, 0}, {1003 + side, 1004, 0}, {1003 + side, 1004 + side, 0}, {1003, 1004 + side, 0}};
}

/// A level pad of 10 by 10 m.
void PadAndUndo(benchmark::State& state) {
  CommandAndUndo(state, "garden_grade", {{"outline", square_at_middle(393.7007874015748)}});
}

/// A natural pond of 4 by 4 m.
void PondAndUndo(benchmark::State& state) {
  CommandAndUndo(state, "pond", {{"outline", square_at_middle(157.48031496062993)}});
}

/// Three steps up a rise of 4 in over 60 in, the corridor graded to their pitch.
void StepsAndUndo(benchmark::State& state) {
  CommandAndUndo(state, "garden_steps", {{"path", {{1013, 1004, 0}, {1073, 1004, 0}}}, {"count", 3}});
}

/// A capped retaining wall 100 in long, its bands graded.
void RetainingWallAndUndo(benchmark::State& state) {
  CommandAndUndo(state, "garden_retaining_wall", {{"path", {{1003, 1004, 0}, {1103, 1004, 0}}}});
}

/// A shed of 43 by 31 with a band of 20 around it.
void StampAndUndo(benchmark::State& state) {
  CommandAndUndo(state, "sandbox_stamp", {{"offset", 20}, {"dz", 3}}, "terrain", [](TestSession& s, Json& arguments) {
    arguments["footprint"] = "i" + std::to_string(s.box_group({1000, 1000, 0}, {1043, 1031, 50}).value);
  });
}

/// A path of 100 segments across the terrain.
void DrapeAndUndo(benchmark::State& state) {
  CommandAndUndo(state, "sandbox_drape", Json::object(), "terrain", [](TestSession& s, Json& arguments) {
    Json ids = Json::array();
    for (int i = 0; i < 100; ++i) {
      const auto at = [](int k) { return Vec3{850 + 3.1 * k, 1000 + 20 * std::sin(k * 0.1) + 0.37, 50}; };
      ids.push_back("e" + std::to_string(s.edge(at(i), at(i + 1)).value));
    }
    arguments["ids"] = ids;
  });
}

/// A new vertex raised from the surface.
void AddDetailAndUndo(benchmark::State& state) {
  CommandAndUndo(state, "sandbox_add_detail", {{"point", {1003, 1004, 0}}, {"dz", 5}}, "group");
}

void FlipEdgeAndUndo(benchmark::State& state) {
  CommandAndUndo(state, "sandbox_flip_edge", {{"at", {1004, 1005.5, 0}}}, "group");
}

BENCHMARK(SculptStrokeAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(PadAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(PondAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(StepsAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(RetainingWallAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(StampAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(DrapeAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(AddDetailAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FlipEdgeAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(AreaWithKerbAndUndo)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
