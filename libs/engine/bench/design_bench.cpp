// Garden design. Targets: the plan of a 120 x 120 m plot takes at most 40 times that of a 30 x 20 m one (24 times the
// ground), every wish asked for, with a house and a slope; likewise `garden_design` and `design_use`.

#include <algorithm>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "engine/cmd/design/plan_maker.h"
#include "engine/tests/fixtures/design_sites.h"
#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "trace/gpu_scene.h"

namespace qm {
namespace {

constexpr double kMetre = 39.37007874015748;

void DesignPlan(benchmark::State& state) {
  const auto width = static_cast<double>(state.range(0)), depth = static_cast<double>(state.range(1));
  const design::DesignSite site = design::rectangular_site({.width = width, .depth = depth, .slope = 0.08});
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        design::make_design_plan(site, design::full_brief(), design::DesignStyle::Cottage, 1, std::nullopt));
  }
}
BENCHMARK(DesignPlan)->Args({30, 20})->Args({120, 120})->Unit(benchmark::kMillisecond);

// The natural style's meadow, mown lawn and mown path are the largest outlines of any style.
void NaturalDesignPlan(benchmark::State& state) {
  const auto width = static_cast<double>(state.range(0)), depth = static_cast<double>(state.range(1));
  const design::DesignSite site = design::rectangular_site({.width = width, .depth = depth, .slope = 0.08});
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        design::make_design_plan(site, design::full_brief(), design::DesignStyle::Natural, 1, std::nullopt));
  }
}
BENCHMARK(NaturalDesignPlan)->Args({30, 20})->Args({120, 120})->Unit(benchmark::kMillisecond);

/// The natural plan of a plot of 100 by 140 m rising by a tenth, for wishes whose lawn and meadow part into rings
/// within rings, where finding which lies in which walked whole rings for each of many others: 26 s, with the seed 7
/// 27 s. Target: at most 5 s.
void NaturalDesignPlanOfRingsInRings(benchmark::State& state) {
  const design::DesignSite site = design::rectangular_site({.width = 100, .depth = 140, .slope = 0.1});
  for (auto _ : state) {
    benchmark::DoNotOptimize(design::make_design_plan(site, design::random_brief(34), design::DesignStyle::Natural,
                                                      static_cast<std::uint64_t>(state.range()), std::nullopt));
  }
}
BENCHMARK(NaturalDesignPlanOfRingsInRings)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1);

/// A garden of this size on terrain, with a house by the street on the tag "Existing" and every wish.
struct BenchGarden : TestSession {
  BenchGarden(double width, double depth) {
    const Json ground =
        run("sandbox_from_scratch",
            {{"origin", {0, 0, 0}}, {"size", {width * kMetre, depth * kMetre}}, {"spacing", 2 * kMetre}});
    // The ground rises towards the back, about 8 % over the garden.
    run("sandbox_smoove", {{"center", {width / 2 * kMetre, depth * 1.2 * kMetre, 0}},
                           {"radius", std::max(width, depth) * 1.2 * kMetre},
                           {"height", 0.08 * depth * kMetre}});
    run("tag_add", {{"name", "Terrain"}});
    run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
    const InstanceId house = box_group({width / 2 * kMetre - 4 * kMetre, 5 * kMetre, 0},
                                       {width / 2 * kMetre + 4 * kMetre, 12 * kMetre, 6 * kMetre});
    run("tag_add", {{"name", "Existing"}});
    run("tag_set", {{"tag", "Existing"}, {"ids", {id_text(house)}}});
    run("select", {{"ids", Json::array()}});
    Json wishes = design::brief_to_value(design::full_brief());
    wishes.erase("wishes");
    run("garden_brief", wishes);
  }
};

void GardenDesign(benchmark::State& state) {
  BenchGarden s(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.run("garden_design", {{"style", "cottage"}}));
    s.run("undo");
  }
}
// The small garden takes a tenth of a second, too short for two runs to give a steady figure.
BENCHMARK(GardenDesign)->Args({30, 20})->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(GardenDesign)->Args({120, 120})->Unit(benchmark::kMillisecond)->Iterations(2);

void DesignUse(benchmark::State& state) {
  BenchGarden s(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)));
  const Json made = s.run("garden_design", {{"style", "natural"}});
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.run("design_use", {{"id", made["group"]}}));
    s.run("undo");
  }
}
BENCHMARK(DesignUse)->Args({30, 20})->Args({120, 120})->Unit(benchmark::kMillisecond)->Iterations(2);

/// A garden whose design was taken over, as the render window builds its scene for the graphics card and exports it:
/// the wait before the card's first sample.
struct DesignedGarden : BenchGarden {
  DesignedGarden(double width, double depth) : BenchGarden(width, depth) {
    const Json made = run("garden_design", {{"style", "cottage"}});
    run("design_use", {{"id", made["group"]}});
  }
};

void DesignedGardenCardScene(benchmark::State& state) {
  const DesignedGarden s(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)));
  std::size_t triangles = 0;
  for (auto _ : state) triangles = trace_scene_for_card(s.model).value().scene()->triangles.size();
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(DesignedGardenCardScene)->Args({30, 20})->Args({120, 120})->Unit(benchmark::kMillisecond)->UseRealTime();

void DesignedGardenCardExport(benchmark::State& state) {
  const DesignedGarden s(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)));
  const CardReadyScene scene = trace_scene_for_card(s.model).value();
  for (auto _ : state) benchmark::DoNotOptimize(export_gpu_scene(scene).value());
}
BENCHMARK(DesignedGardenCardExport)->Args({30, 20})->Args({120, 120})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
