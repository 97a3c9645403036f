#include <array>
#include <cstdio>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "model/solids/solid_tools.h"
#include "model/tests/fixtures/solids.h"

namespace qm {
namespace {

InstanceId combined(Model& model, SolidToolMode mode, InstanceId first, InstanceId second) {
  const SolidResult result = solid_difference(model, Owner::root(), mode, first, second).value();
  QM_CHECK(result.solid());
  return result.results.front();
}

void combine_copies(benchmark::State& state, SolidToolMode mode, const Entities& first, const Entities& second,
                    const Mat4& placement) {
  for (auto _ : state) {
    Model model;
    const InstanceId a = put_group(model, first);
    combined(model, mode, a, put_group(model, second, placement));
  }
}

/// Four times the segments should cost at most six times as much.
void SubtractCrossedCylinders(benchmark::State& state) {
  const int sides = state.range(0);
  combine_copies(state, SolidToolMode::Subtract, make_cylinder(40, 300, sides), make_cylinder(60, 300, sides),
                 mat4_rotation(kUnitX, kPi / 2).value());
}
BENCHMARK(SubtractCrossedCylinders)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void DrillFiftyHoles(benchmark::State& state) {
  const Entities drill = make_cylinder(3, 20, 24);
  for (auto _ : state) {
    Model model;
    InstanceId slab = put_group(model, make_box({-10, -10, -2}, {100, 50, 2}));
    for (int hole = 0; hole < 50; ++hole) {
      const Mat4 place = mat4_translation({10.0 * (hole % 10), 10.0 * (hole / 10), 0});
      slab = combined(model, SolidToolMode::Subtract, put_group(model, drill, place), slab);
    }
  }
}
BENCHMARK(DrillFiftyHoles)->Unit(benchmark::kMillisecond);

void UniteSpheresOf2000Faces(benchmark::State& state) {
  const Entities sphere = make_sphere(20, 50, 40);
  combine_copies(state, SolidToolMode::Union, sphere, sphere, mat4_translation({13, 7, 5}));
}
BENCHMARK(UniteSpheresOf2000Faces)->Unit(benchmark::kMillisecond);

/// Counts the outcomes of 2,000 pairs, posed in the two ways by turns, and names each that is not right. A result that
/// touches itself along an edge, closed and with its volume, is right, and is counted apart as well.
void count_outcomes(benchmark::State& state, std::array<SolidPose, 2> poses) {
  using enum SolidTrial::Outcome;
  constexpr std::array kOutcomes{"right", "right", "open", "refused", "wrong"};
  for (auto _ : state) {
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
      const SolidTrial trial = run_solid_trial(seed, poses[seed % 2]);
      state.counters[kOutcomes[static_cast<std::size_t>(trial.outcome)]] += 1;
      if (trial.outcome == SelfTouching) state.counters["touching_themselves"] += 1;
      if (trial.volume_error <= 1e-6) state.counters["volumes_within_1e-6"] += 1;
      if (trial.outcome > SelfTouching) fmt::print(stderr, "seed {}: {}\n", seed, trial.details);
    }
  }
}

void RandomSolidPairs(benchmark::State& state) { count_outcomes(state, {SolidPose::Free, SolidPose::OnGrid}); }
BENCHMARK(RandomSolidPairs)->Iterations(1)->Unit(benchmark::kSecond);

/// These are what the snapping is for.
void RandomSolidPairsThatMisfit(benchmark::State& state) {
  count_outcomes(state, {SolidPose::NearGrid, SolidPose::NearGrid});
}
BENCHMARK(RandomSolidPairsThatMisfit)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace qm
