// The terrain relief switched off and on with 1,250 and 5,000 groups standing on the terrain. Target: at most 4.5 times
// as long with four times the groups.

#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/tests/fixtures/test_session.h"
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
