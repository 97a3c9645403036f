#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include "archive/zip_writer.h"
#include "base/tests/fixtures/temp_folder.h"
#include "dae/read_dae.h"
#include "io/bench/program_cost.h"
#include "io/dae/export_dae.h"
#include "io/export_file.h"
#include "io/import_file.h"
#include "io/little_endian.h"
#include "io/stl/layout.h"
#include "model/tests/fixtures/placing.h"
#include "skp/model.h"
#include "skp/tests/fixtures/skp_writer.h"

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

/// `quillmere-cli info` on the hilly ground of 500,000 triangles in a binary STL file, which builds its faces, edges
/// and vertices, beside `assimp info`, which builds none. Target: at most 0.8 times the time (`time_over_peer`) and 1.0
/// times the peak memory (`memory_over_peer`), as programs started anew.
void stl_against_peer(benchmark::State& state) {
  const std::string cli = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillmere-cli").string();
  if (!std::filesystem::exists(cli)) return state.SkipWithError("quillmere-cli is not built");
  const TempFolder folder;
  const std::string file = folder.write("hilly.stl", text_of(ground_stl(500'000, Relief::Hilly)));
  ProgramCost ours, peer;
  try {
    for (auto _ : state) {
      const ProgramCost our_run = run_program({cli, "info", file}), peer_run = run_program({"assimp", "info", file});
      ours = {ours.seconds + our_run.seconds, std::max(ours.peak_bytes, our_run.peak_bytes)};
      peer = {peer.seconds + peer_run.seconds, std::max(peer.peak_bytes, peer_run.peak_bytes)};
    }
  } catch (const std::runtime_error& failure) {
    return state.SkipWithError(failure.what());
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["ours_seconds"] = ours.seconds / runs;
  state.counters["peer_seconds"] = peer.seconds / runs;
  state.counters["ours_megabytes"] = ours.peak_bytes / 1e6;
  state.counters["peer_megabytes"] = peer.peak_bytes / 1e6;
  state.counters["time_over_peer"] = ours.seconds / peer.seconds;
  state.counters["memory_over_peer"] = ours.peak_bytes / peer.peak_bytes;
}
BENCHMARK(stl_against_peer)->Iterations(3)->Unit(benchmark::kSecond);

/// Processor time of this process so far, on all its threads.
double user_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

/// The hilly ground of 200,000 triangles as the other program writes it from an STL file.
std::string peer_dae(const TempFolder& folder) {
  const std::string stl = folder.write("hilly.stl", text_of(ground_stl(200'000, Relief::Hilly)));
  const std::string dae = folder / "hilly.dae";
  run_program({"assimp", "export", stl, dae});
  return dae;
}

/// `quillmere-cli info` on the other program's COLLADA file of the ground beside `assimp info -s`, as programs started
/// anew, by processor time. Target: at most the same time (`user_over_peer`) and the same peak (`memory_over_peer`).
void dae_against_peer(benchmark::State& state) {
  const std::string cli = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillmere-cli").string();
  if (!std::filesystem::exists(cli)) return state.SkipWithError("quillmere-cli is not built");
  const TempFolder folder;
  ProgramCost ours, peer;
  try {
    const std::string file = peer_dae(folder);
    for (auto _ : state) {
      const ProgramCost our_run = run_program({cli, "info", file}),
                        peer_run = run_program({"assimp", "info", file, "-s"});
      ours = {0, std::max(ours.peak_bytes, our_run.peak_bytes), ours.user_seconds + our_run.user_seconds};
      peer = {0, std::max(peer.peak_bytes, peer_run.peak_bytes), peer.user_seconds + peer_run.user_seconds};
    }
  } catch (const std::runtime_error& failure) {
    return state.SkipWithError(failure.what());
  }
  state.counters["user_over_peer"] = ours.user_seconds / peer.user_seconds;
  state.counters["ours_megabytes"] = ours.peak_bytes / 1e6;
  state.counters["peer_megabytes"] = peer.peak_bytes / 1e6;
  state.counters["memory_over_peer"] = ours.peak_bytes / peer.peak_bytes;
}
BENCHMARK(dae_against_peer)->Iterations(5)->Unit(benchmark::kSecond);

/// The COLLADA document alone read from that file, by processor time on all threads, beside the other program's
/// reading of it without any step after (`assimp info -r -s`). Target: at most half (`read_over_peer`).
void dae_read_against_peer(benchmark::State& state) {
  const TempFolder folder;
  std::string file;
  try {
    file = peer_dae(folder);
  } catch (const std::runtime_error& failure) {
    return state.SkipWithError(failure.what());
  }
  const Bytes text = to_bytes(folder.read("hilly.dae"));
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const double before = user_seconds();
    benchmark::DoNotOptimize(read_dae(text, {.keep_normals = false}).value());
    ours += user_seconds() - before;
    peer += run_program({"assimp", "info", file, "-r", "-s"}).user_seconds;
  }
  state.counters["ours_user_seconds"] = ours / static_cast<double>(state.iterations());
  state.counters["peer_user_seconds"] = peer / static_cast<double>(state.iterations());
  state.counters["read_over_peer"] = ours / peer;
}
BENCHMARK(dae_read_against_peer)->Iterations(5)->Unit(benchmark::kSecond);

void import_stl(benchmark::State& state, Relief relief) {
  time_insertion(state, ground_stl(state.range(0), relief), "stl");
}
BENCHMARK_CAPTURE(import_stl, hilly, Relief::Hilly)
    ->Arg(125'000)
    ->Arg(200'000)
    ->Arg(500'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(import_stl, flat, Relief::Flat)->Arg(125'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

void import_obj(benchmark::State& state, Relief relief) {
  time_insertion(state, ground_obj(state.range(0), relief), "obj");
}
BENCHMARK_CAPTURE(import_obj, hilly, Relief::Hilly)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(import_obj, flat, Relief::Flat)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

/// The hilly ground as an exporter writes triangles: each corner with its texture coordinates and its normal.
Bytes ground_obj_triangles(std::int64_t triangles) {
  const int side = side_for(triangles / 2);
  std::string text = "# ground\no ground\n";
  for (int i = 0; i < (side + 1) * (side + 1); ++i) {
    const int x = i % (side + 1), y = i / (side + 1);
    const Vec3 p = ground(x, y, Relief::Hilly) / 1000;
    text += fmt::format("v {:.6f} {:.6f} {:.6f}\nvt {:.6f} {:.6f}\nvn 0 0 1\n", p.x, p.y, p.z, 1.0 * x / side,
                        1.0 * y / side);
  }
  for (int i = 0; i < side * side; ++i) {
    const int a = i + i / side + 1, b = a + 1, c = a + side + 2, d = a + side + 1;
    text += fmt::format("f {0}/{0}/{0} {1}/{1}/{1} {2}/{2}/{2}\nf {0}/{0}/{0} {2}/{2}/{2} {3}/{3}/{3}\n", a, b, c, d);
  }
  return to_bytes(text);
}

/// A file of 500,000 triangles is what a large exported planting or terrain comes to.
void import_obj_triangles(benchmark::State& state) {
  time_insertion(state, ground_obj_triangles(state.range(0)), "obj");
}
BENCHMARK(import_obj_triangles)->Arg(125'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

/// The boxes must stay instances of one definition.
void import_glb_instances(benchmark::State& state) {
  Model model;
  const DefinitionId box = put_definition(model, unit_box());
  for (int i = 0; i < state.range(0); ++i) put_instance(model, {}, box, mat4_translation({2.0 * i, 0, 0}));
  time_insertion(state, export_file(model, "glb").value()[0].bytes, "glb");
}
BENCHMARK(import_glb_instances)->Arg(1'250)->Arg(5'000)->Unit(benchmark::kMillisecond);

/// The hilly ground of an STL file, as another format writes it.
Bytes ground_as(std::int64_t triangles, std::string_view format) {
  Model model;
  model.units.length = LengthUnit::Millimeter;
  const ImportSummary summary =
      insert_import_file(model, ground_stl(triangles, Relief::Hilly), "stl", no_companion_files, {}, {}).value();
  put_instance(model, {}, summary.definition);
  return export_file(model, format, {.unit = LengthUnit::Millimeter}).value()[0].bytes;
}

void import_exchange(benchmark::State& state, std::string_view format) {
  time_insertion(state, ground_as(state.range(0), format), format);
}
BENCHMARK_CAPTURE(import_exchange, dae, "dae")->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(import_exchange, 3ds, "3ds")->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(import_exchange, kmz, "kmz")->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

/// A number as a drawing in the R2000 form and later carries it: the shortest text that reads back, with ".0" after a
/// whole number.
std::string drawing_number(double value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

/// The hilly ground as a drawing of triangles alone, in millimetres, each face laid out with its handle, owner and
/// subclass markers as the R2000 form and later write it.
Bytes ground_dxf(std::int64_t triangles) {
  const int side = side_for(triangles / 2);
  std::string text = "  0\nSECTION\n  2\nHEADER\n  9\n$INSUNITS\n 70\n4\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  int handle = 0x2F;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const auto at = [&](int dx, int dy) { return ground(x + dx, y + dy, Relief::Hilly); };
      for (const std::array<Vec3, 3>& corners :
           {std::array{at(0, 0), at(1, 0), at(1, 1)}, std::array{at(0, 0), at(1, 1), at(0, 1)}}) {
        fmt::format_to(std::back_inserter(text),
                       "  0\n3DFACE\n  5\n{:X}\n330\n17\n100\nAcDbEntity\n  8\nGround\n100\nAcDbFace\n", handle++);
        for (int i = 0; i < 4; ++i) {
          const Vec3& p = corners[std::min(i, 2)];
          fmt::format_to(std::back_inserter(text), " {}\n{}\n {}\n{}\n {}\n{}\n", 10 + i, drawing_number(p.x), 20 + i,
                         drawing_number(p.y), 30 + i, drawing_number(p.z));
        }
      }
    }
  }
  return to_bytes(text + "  0\nENDSEC\n  0\nEOF\n");
}

void import_dxf_faces(benchmark::State& state) { time_insertion(state, ground_dxf(state.range(0)), "dxf"); }
BENCHMARK(import_dxf_faces)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

/// Lines, and inserts of a block of four lines, in one drawing.
Bytes lines_and_inserts_dxf(std::int64_t lines) {
  std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nPost\n10\n0\n20\n0\n30\n0\n";
  for (int i = 0; i < 4; ++i) text += fmt::format("0\nLINE\n8\nPosts\n10\n{}\n20\n0\n11\n{}\n21\n1\n", i, i + 1);
  text += "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (std::int64_t i = 0; i < lines; ++i) {
    const double x = static_cast<double>(i % 1000) * 3;
    const double y = static_cast<double>(i / 1000) * 3;
    text += fmt::format("0\nLINE\n8\nPaths\n10\n{}\n20\n{}\n11\n{}\n21\n{}\n", x, y, x + 1, y + 2);
  }
  for (std::int64_t i = 0; i < lines / 40; ++i) {
    text += fmt::format("0\nINSERT\n8\nPosts\n2\nPost\n10\n{}\n20\n-50\n50\n{}\n", i * 10.0, i % 360);
  }
  return to_bytes(text + "0\nENDSEC\n0\nEOF\n");
}

void import_dxf_lines(benchmark::State& state) { time_insertion(state, lines_and_inserts_dxf(state.range(0)), "dxf"); }
BENCHMARK(import_dxf_lines)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

/// The hilly ground as triangles, with one box component placed once per hundred of them, in a .skp file.
Bytes ground_skp(std::int64_t triangles) {
  SkpFixtureModel model;
  model.tail = false;
  const int side = side_for(triangles / 2);
  for (int i = 0; i < (side + 1) * (side + 1); ++i)
    model.root.points.push_back(ground(i % (side + 1), i / (side + 1), Relief::Hilly));
  for (int i = 0; i < side * side; ++i) {
    const auto corner = static_cast<std::size_t>(i + i / side);
    const std::size_t next_row = corner + static_cast<std::size_t>(side) + 1;
    model.root.faces.push_back({.outer = {corner, corner + 1, next_row + 1}});
    model.root.faces.push_back({.outer = {corner, next_row + 1, next_row}});
  }
  SkpFixtureDefinition box{.name = "Box"};
  box.contents.points = {{0, 0, 0},  {10, 0, 0},  {10, 10, 0},  {0, 10, 0},
                         {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}};
  for (const std::vector<std::size_t>& outer : std::vector<std::vector<std::size_t>>{
           {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}) {
    box.contents.faces.push_back({.outer = outer});
  }
  model.definitions = {box};
  for (std::int64_t i = 0; i < triangles / 100; ++i) {
    const double x = 20.0 * static_cast<double>(i % 100);
    const double y = 20.0 * static_cast<double>(i / 100);
    model.root.instances.push_back({.definition = 0, .transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, 100, 1}});
  }
  return write_skp_file(model);
}

void import_skp_file(benchmark::State& state) { time_insertion(state, ground_skp(state.range(0)), "skp"); }
// The .skp cases report the median of several repetitions, so that one run decides their ratios.
constexpr int kSkpRepetitions = 5;

BENCHMARK(import_skp_file)
    ->Arg(50'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kSkpRepetitions)
    ->ReportAggregatesOnly(true);

void read_skp_file(benchmark::State& state) {
  const Bytes file = ground_skp(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(skp_read_model(file, true).value());
}
BENCHMARK(read_skp_file)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kSkpRepetitions)
    ->ReportAggregatesOnly(true);

/// The same file's import, exported as OBJ and read back: the work of the mesh builder alone.
void import_skp_as_obj(benchmark::State& state) {
  Model model;
  const ImportSummary summary =
      insert_import_file(model, ground_skp(state.range(0)), "skp", no_companion_files, {}, {}).value();
  put_instance(model, {}, summary.definition);
  time_insertion(state, export_file(model, "obj").value()[0].bytes, "obj");
}
BENCHMARK(import_skp_as_obj)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kSkpRepetitions)
    ->ReportAggregatesOnly(true);

/// The hilly ground of the imports placed once, as a model holds it after an import.
Model exchange_model(std::int64_t triangles) {
  Model model;
  const ImportSummary summary =
      insert_import_file(model, ground_stl(triangles, Relief::Hilly), "stl", no_companion_files, {}, {}).value();
  put_instance(model, {}, summary.definition);
  return model;
}

void export_exchange(benchmark::State& state, std::string_view format) {
  const Model model = exchange_model(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(export_file(model, format).value());
}

/// The packing of the COLLADA document that the KMZ export puts into its archive, the same text at the same level:
/// beside the COLLADA export it is what the KMZ export may cost.
void export_exchange_deflate(benchmark::State& state) {
  const std::string collada = export_dae(exchange_model(state.range(0)), Visibility::VisibleOnly).value();
  for (auto _ : state) benchmark::DoNotOptimize(deflate_bytes(bytes_of(collada)));
  state.counters["packed"] = static_cast<double>(deflate_bytes(bytes_of(collada)).size()) / collada.size();
}
BENCHMARK_CAPTURE(export_exchange, glb, "glb")->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_exchange, dae, "dae")->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_exchange, 3ds, "3ds")->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_exchange, dxf, "dxf")->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_exchange, kmz, "kmz")->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(export_exchange_deflate)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

double thread_cpu_seconds() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

double median_of(std::vector<double> values) {
  std::ranges::nth_element(values, values.begin() + std::ssize(values) / 2);
  return values[values.size() / 2];
}

/// The KMZ export against the COLLADA export and the packing of its text, taken in turn in every iteration so that a
/// load that comes and goes weighs on both sides alike.
void kmz_against_dae_and_deflate(benchmark::State& state) {
  const Model model = exchange_model(state.range(0));
  std::vector<double> kmz, dae, deflate;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    benchmark::DoNotOptimize(export_file(model, "kmz").value());
    const double packed = thread_cpu_seconds();
    benchmark::DoNotOptimize(export_file(model, "dae").value());
    const double exported = thread_cpu_seconds();
    const std::string collada = export_dae(model, Visibility::VisibleOnly).value();
    const double written = thread_cpu_seconds();
    benchmark::DoNotOptimize(deflate_bytes(bytes_of(collada)));
    const double deflated = thread_cpu_seconds();
    kmz.push_back(packed - start);
    dae.push_back(exported - packed);
    deflate.push_back(deflated - written);
  }
  const double kmz_seconds = median_of(kmz), dae_seconds = median_of(dae), deflate_seconds = median_of(deflate);
  state.counters["kmz_ms"] = kmz_seconds * 1e3;
  state.counters["dae_ms"] = dae_seconds * 1e3;
  state.counters["deflate_ms"] = deflate_seconds * 1e3;
  state.counters["kmz_over_both"] = kmz_seconds / (dae_seconds + deflate_seconds);
}
BENCHMARK(kmz_against_dae_and_deflate)->Arg(200'000)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
