// What a command costs should not depend on the size of the model that it runs in. The model check is on throughout.

#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "engine/sample_model.h"
#include "engine/tests/fixtures/test_session.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

/// The corner of plot `number` in a field of a hundred to the row.
Vec3 plot(std::int64_t number) {
  return {20.0 * static_cast<double>(number % 100), 20.0 * static_cast<double>(number / 100), 0};
}

Model nothing() { return {}; }

Model many_faces() {
  Model model;
  add_face_grid(model.root, 400, 250);
  return model;
}

Model many_groups() {
  Model model;
  for (int i = 0; i < 40'000; ++i)
    put_instance(model, Owner::root(), put_definition(model, unit_box()), mat4_translation(plot(i)));
  return model;
}

/// A rectangle and a push/pull. Gives the top face.
Json draw_box(TestSession& s, const Vec3& corner) {
  const Json base = s.run("rectangle", {{"corner", corner}, {"opposite", corner + Vec3{10, 10, 0}}}).at("face");
  return s.run("pushpull", {{"face", base}, {"distance", 10}}).at("face");
}

/// Target: at most 10 times as long in a large model as in an empty one.
void DrawBoxAndUndo(benchmark::State& state, Model (*make)()) {
  TestSession s(make());
  const auto draw_and_undo = [&] {
    draw_box(s, {-50, -50, 0});
    s.run("undo");
    s.run("undo");
  };
  draw_and_undo();  // The first command checks and indexes the whole model.
  for (auto _ : state) draw_and_undo();
}
BENCHMARK_CAPTURE(DrawBoxAndUndo, empty, nothing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawBoxAndUndo, faces, many_faces)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK_CAPTURE(DrawBoxAndUndo, groups, many_groups)->Unit(benchmark::kMicrosecond)->Iterations(2000);

Model sample_house() { return build_sample_model().value(); }

Model groups_in_a_field() {
  Model model;
  for (int i = 0; i < 100'000; ++i)
    put_instance(model, Owner::root(), put_definition(model, unit_box()), mat4_translation(plot(i)));
  return model;
}

/// Opens the first group of the root that holds a level face, and gives the highest such face.
FaceId open_group_with_a_top(TestSession& s) {
  for (const auto& [id, instance] : s.model.root.instances) {
    std::optional<std::pair<FaceId, double>> top;
    for (const auto& [face, record] : s.model.definitions.at(instance.definition).entities.faces) {
      if (record.plane.normal.z > 1 - 1e-9 && (!top || -record.plane.d > top->second)) top = {{face, -record.plane.d}};
    }
    if (!top) continue;
    s.run("edit_group", {{"id", id}});
    return top->first;
  }
  throw std::runtime_error("no group with a level face");
}

/// The top face of the door of the house, or of one box among 100,000 groups, moved up and back inside its open group.
/// Target: at most twice as long among the groups as in the house.
void MoveFaceInOpenGroup(benchmark::State& state, Model (*make)()) {
  TestSession s(make());
  const FaceId top = open_group_with_a_top(s);
  const auto up_and_back = [&] {
    s.run("move", {{"ids", {top}}, {"vector", Vec3{0, 0, 1}}});
    s.run("move", {{"ids", {top}}, {"vector", Vec3{0, 0, -1}}});
  };
  up_and_back();  // The first step checks and indexes the whole model.
  for (auto _ : state) up_and_back();
}
BENCHMARK_CAPTURE(MoveFaceInOpenGroup, house, sample_house)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MoveFaceInOpenGroup, groups, groups_in_a_field)->Unit(benchmark::kMicrosecond);

/// Target, here and below: four times as many take at most five times as long.
void DrawBoxes(benchmark::State& state) {
  for (auto _ : state) {
    TestSession s;
    for (std::int64_t i = 0; i < state.range(); ++i) draw_box(s, plot(i));
  }
}
BENCHMARK(DrawBoxes)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void SetAttributes(benchmark::State& state) {
  const Model start = many_groups();
  const std::vector<InstanceId> groups = start.root.instances.ids();
  TestSession s(start);
  QM_CHECK(s.validator.check(s.model).has_value());
  for (auto _ : state) {
    s.model = start;
    for (std::int64_t i = 0; i < state.range(); ++i) {
      s.run("set_attribute", {{"owner", groups[i]}, {"dict", "survey"}, {"key", "number"}, {"value", i}});
    }
  }
}
BENCHMARK(SetAttributes)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2);

void ModelInfo(benchmark::State& state) {
  Model model;
  for (std::int64_t i = 0; i < state.range(); ++i)
    put_instance(model, Owner::root(), put_definition(model, unit_box()));
  TestSession s(model);
  for (auto _ : state) benchmark::DoNotOptimize(s.run("model_info"));
}
BENCHMARK(ModelInfo)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

double heap_in_use() {
  const auto heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

/// Target: a full history adds less than a tenth to the memory of the session.
void HistoryMemory(benchmark::State& state, Model (*make)()) {
  for (auto _ : state) {
    const double without_session = heap_in_use();
    TestSession s(make());
    draw_box(s, {-50, -50, 0});
    const double without_history = heap_in_use();
    for (int i = 0; i < 50; ++i) draw_box(s, plot(i) - Vec3{0, 100, 0});
    state.counters["added"] = (heap_in_use() - without_history) / (without_history - without_session);
  }
}
BENCHMARK_CAPTURE(HistoryMemory, faces, many_faces)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HistoryMemory, groups, many_groups)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Target: a click costs no more in a large model than a move does, since it rebuilds nothing.
void SelectionClick(benchmark::State& state, PointerKind kind) {
  TestSession s(many_faces());
  s.look_down(0.25);
  s.click({105, 105, 0});
  for (auto _ : state) benchmark::DoNotOptimize(s.send(kind, {105, 105, 0}));
}
BENCHMARK_CAPTURE(SelectionClick, move, PointerKind::Move)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK_CAPTURE(SelectionClick, click, PointerKind::Down)->Unit(benchmark::kMicrosecond)->Iterations(5000);

/// A wavy loop around a third of 100,000 edges and their faces. Target: 500 points cost at most 3 times what 5 do.
void Lasso(benchmark::State& state, const char* mode) {
  Model model;
  add_face_grid(model.root, 250, 200);
  TestSession s(model);
  std::vector<Vec3> loop;
  for (std::int64_t i = 0; i < state.range(); ++i) {
    const double angle = kTau * static_cast<double>(i) / static_cast<double>(state.range());
    loop.push_back(Vec3{1250, 1000, 0} + rotate_vector(kUnitX * (750 + 60 * std::cos(25 * angle)), kUnitZ, angle));
  }
  for (auto _ : state) s.run("lasso", {{"points", loop}, {"mode", mode}, {"direction", kUnitZ}});
  state.counters["selected"] = static_cast<double>(s.selection.size());
}
BENCHMARK_CAPTURE(Lasso, window, "window")->Arg(5)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Lasso, crossing, "crossing")->Arg(5)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qm
