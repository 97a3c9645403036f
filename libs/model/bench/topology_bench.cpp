#include <benchmark/benchmark.h>

#include "model/edit/arcs.h"
#include "model/edit/draw.h"
#include "model/edit/push_pull.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/container_check.h"
#include "model/topology/face_check.h"

namespace qm {
namespace {

/// Ten times the sides may take at most 20 times as long.
void CheckFaceWithManySides(benchmark::State& state) {
  Entities entities;
  const FaceId face = add_face_outline(entities, regular_corners({}, 1000, static_cast<int>(state.range()))).value();
  for (auto _ : state) check_face(entities, face, entities.faces.at(face)).value();
}
BENCHMARK(CheckFaceWithManySides)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

/// Four times the segments may take at most 6 times as long.
void DrawAndPullCircle(benchmark::State& state) {
  for (auto _ : state) {
    Entities entities;
    const FaceId disc = draw_arc(entities, {.radius = 1000, .end_angle = kTau}, state.range()).value().face.value();
    push_pull_face(entities, disc, -100).value();
  }
}
BENCHMARK(DrawAndPullCircle)->Arg(500)->Arg(2'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

/// The same for a round pocket in a slab.
void DrawAndPushPocket(benchmark::State& state) {
  for (auto _ : state) {
    Entities entities;
    add_box(entities, {-2000, -2000, -500}, {2000, 2000, 0});
    const FaceId disc = draw_arc(entities, {.radius = 1000, .end_angle = kTau}, state.range()).value().face.value();
    push_pull_face(entities, disc, -100).value();
  }
}
BENCHMARK(DrawAndPushPocket)->Arg(500)->Arg(2'000)->Unit(benchmark::kMillisecond);

/// Drawing on one tile of a floor, with a snapshot, a check and an undo, should not depend on the size of the floor.
void DrawOnAFloorAndUndo(benchmark::State& state) {
  Entities entities;
  add_face_grid(entities, static_cast<int>(state.range()), static_cast<int>(state.range()));
  entities.index.current(entities);
  for (auto _ : state) {
    const Entities snapshot = entities;
    draw_rectangle(entities, {45, 45, 0}, {10, 0, 0}, {0, 10, 0}).value();
    check_entities(entities, snapshot).value();
    entities = snapshot;
  }
}
BENCHMARK(DrawOnAFloorAndUndo)->Arg(10)->Arg(316)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
