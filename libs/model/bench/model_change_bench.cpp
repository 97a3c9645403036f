// What a command costs beyond its own work. Each figure should hardly depend on the size of the model.

#include <string>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "base/check.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/core/validate.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

constexpr int kGroups = 40'000;

void add_box_group(Model& model) { put_instance(model, Owner::root(), put_definition(model, unit_box())); }

Model one_box() {
  Model model;
  model.root = unit_box();
  return model;
}

Model many_faces() {
  Model model;
  add_face_grid(model.root, 400, 250);
  return model;
}

Model many_groups() {
  Model model;
  for (int group = 0; group < kGroups; ++group) add_box_group(model);
  return model;
}

/// Takes a snapshot, changes one face, compares with the snapshot and validates.
void change_one_face(benchmark::State& state, Model (*make)(), Owner owner) {
  Model model = make();
  const auto faces = entities_of(model, owner).value()->faces.ids();
  const FaceId face = faces[faces.size() / 2];
  ModelValidator validator;
  // This first check of the whole model runs before the timed loop; inside it, the first iteration
  // would carry its cost.
  QM_CHECK(validator.check(model));
  for (auto _ : state) {
    const Model snapshot = model;
    // Flipping, unlike setting, makes the model differ from its snapshot every time; setting
    // `hidden` to true would leave the two equal from the second iteration on, and the check below
    // would fail.
    entities_of_mut(model, owner).value()->faces.at_mut(face).attrs.hidden ^= true;
    QM_CHECK(model != snapshot && validator.check(model));
  }
}
BENCHMARK_CAPTURE(change_one_face, one_box, one_box, Owner::root());
BENCHMARK_CAPTURE(change_one_face, 100k_faces, many_faces, Owner::root())->Iterations(20'000);
// The face belongs to definition 20,000, since the root here holds only instances. The fixed
// iteration count keeps the library from rerunning the costly setup while it searches for one.
BENCHMARK_CAPTURE(change_one_face, 40k_groups, many_groups, Owner{DefinitionId{kGroups / 2}})->Iterations(20'000);

/// Adds groups one command at a time.
void add_validated_groups(benchmark::State& state) {
  for (auto _ : state) {
    Model model;
    ModelValidator validator;
    for (int group = 0; group < state.range(0); ++group) {
      const Model snapshot = model;
      add_box_group(model);
      QM_CHECK(model != snapshot && validator.check(model));
    }
  }
}
// One iteration adds all the groups, so a constant cost per command shows as four times the time
// for 40,000 as for 10,000.
BENCHMARK(add_validated_groups)->Arg(kGroups / 4)->Arg(kGroups)->Unit(benchmark::kMillisecond)->Iterations(1);

void memory_of_a_group(benchmark::State& state) {
  for (auto _ : state) {
    const auto before = mallinfo2().uordblks;
    const Model model = many_groups();
    // Read while the model is still alive, so that the difference counts the memory it holds,
    // shared out over its 40,000 groups.
    state.counters["bytes"] = static_cast<double>(mallinfo2().uordblks - before) / kGroups;
  }
}
BENCHMARK(memory_of_a_group)->Unit(benchmark::kMillisecond)->Iterations(1);

void find_material_by_name(benchmark::State& state) {
  Materials materials;
  for (int i = 1; i <= state.range(0); ++i) QM_CHECK(add_material(materials, "Paint " + std::to_string(i), {}));
  // Numbering starts at 1, so with 100 materials this is "Paint 100", the one added last.
  const std::string last = "Paint " + std::to_string(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(find_material(materials, last));
}
BENCHMARK(find_material_by_name)->Arg(100)->Arg(100'000)->Iterations(100'000);

}  // namespace
}  // namespace qm
