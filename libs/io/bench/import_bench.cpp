#include <cmath>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "io/export_file.h"
#include "io/import_file.h"
#include "io/little_endian.h"
#include "io/stl/layout.h"
#include "model/tests/fixtures/placing.h"

// Each import at two sizes: four times the geometry should cost at most five times as much.
namespace qm {
namespace {

enum class Relief { Flat, Hilly };

/// In millimetres. No four neighbouring points of the hilly ground lie in one plane.
Vec3 ground(int x, int y, Relief relief) {
  return {x * 100.0, y * 100.0, relief == Relief::Flat ? 0 : 40 * std::sin(x * 0.9 + y * y * 0.37)};
}

int side_for(std::int64_t squares) { return static_cast<int>(std::lround(std::sqrt(squares))); }

Bytes ground_stl(std::int64_t triangles, Relief relief) {
  const int side = side_for(triangles / 2);
  Bytes file(kStlHeaderBytes);
  append_little_endian<std::uint32_t>(file, 2 * side * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const auto at = [&](int dx, int dy) { return to_vec3f(ground(x + dx, y + dy, relief)); };
      for (const StlTriangle& corners :
           {StlTriangle{at(0, 0), at(1, 0), at(1, 1)}, StlTriangle{at(0, 0), at(1, 1), at(0, 1)}}) {
        append_little_endian(file, Vec3f{});
        append_little_endian(file, corners);
        append_little_endian(file, std::uint16_t{0});
      }
    }
  }
  return file;
}

Bytes ground_obj(std::int64_t quads, Relief relief) {
  const int side = side_for(quads);
  std::string text;
  for (int i = 0; i < (side + 1) * (side + 1); ++i) {
    const Vec3 p = ground(i % (side + 1), i / (side + 1), relief) / 1000;
    text += fmt::format("v {:.6f} {:.6f} {:.6f}\n", p.x, p.y, p.z);
  }
  for (int i = 0; i < side * side; ++i) {
    const int corner = i + i / side + 1;
    text += fmt::format("f {} {} {} {}\n", corner, corner + 1, corner + side + 2, corner + side + 1);
  }
  return to_bytes(text);
}

void time_insertion(benchmark::State& state, const Bytes& file, std::string_view path) {
  for (auto _ : state) {
    Model model;
    const ImportSummary summary = insert_import_file(model, file, path, no_companion_files, {}, {}).value();
    const Entities& inserted = model.definitions.at(summary.definition).entities;
    state.counters["faces"] = inserted.faces.size();
    state.counters["instances"] = inserted.instances.size();
    state.counters["definitions"] = model.definitions.size();
  }
}

void import_stl(benchmark::State& state, Relief relief) {
  time_insertion(state, ground_stl(state.range(0), relief), "stl");
}
BENCHMARK_CAPTURE(import_stl, hilly, Relief::Hilly)->Arg(125'000)->Arg(500'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(import_stl, flat, Relief::Flat)->Arg(125'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

void import_obj(benchmark::State& state, Relief relief) {
  time_insertion(state, ground_obj(state.range(0), relief), "obj");
}
BENCHMARK_CAPTURE(import_obj, hilly, Relief::Hilly)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(import_obj, flat, Relief::Flat)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

/// The boxes must stay instances of one definition.
void import_glb_instances(benchmark::State& state) {
  Model model;
  const DefinitionId box = put_definition(model, unit_box());
  for (int i = 0; i < state.range(0); ++i) put_instance(model, {}, box, mat4_translation({2.0 * i, 0, 0}));
  time_insertion(state, export_file(model, "glb").value()[0].bytes, "glb");
}
BENCHMARK(import_glb_instances)->Arg(1'250)->Arg(5'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
