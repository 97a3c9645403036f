// Four times the corners, or the faces, should cost at most six times as much.

#include <benchmark/benchmark.h>

#include "model/edit/copy.h"
#include "model/edit/offset.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

/// The offset tool asks for this at every move of the pointer.
void OffsetRoundFace(benchmark::State& state) {
  const FacePoints disc{regular_corners({}, 1000, static_cast<int>(state.range())), {}};
  for (auto _ : state) QM_CHECK(offset_face_loops(disc, kUnitZ, 10, OffsetOverlap::Trim));
}
BENCHMARK(OffsetRoundFace)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond);

void CopyFaces(benchmark::State& state) {
  Entities source;
  add_face_grid(source, 50, static_cast<int>(state.range()) / 50);
  const EntitySet all = select_all(source);
  for (auto _ : state) {
    Entities target = source;
    QM_CHECK(copy_geometry(target, source, all, mat4_translation({0, 0, 100})));
  }
}
BENCHMARK(CopyFaces)->Arg(2500)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
