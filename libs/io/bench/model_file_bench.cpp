#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "base/parallel.h"
#include "io/native/model_document.h"
#include "io/native/model_file.h"
#include "json/json.h"
#include "model/tests/fixtures/shapes.h"

// Each step of saving and opening, beside what nlohmann's parser and printer need for the same text.
namespace qm {
namespace {

Model ten_thousand_groups() {
  Model model;
  for (int i = 0; i < 10'000; ++i) {
    ComponentDefinition box{.name = "Group#" + std::to_string(i), .is_group = true};
    const double side = (0.5 + i * 1e-4) * kInchesPerMeter;
    add_box(box.entities, {}, {side, side, side});
    const DefinitionId id{++model.next_definition};
    model.definitions.insert(id, std::move(box));
    const Vec3 place = Vec3{i % 100 * 2.0, i / 100 * 2.0, 0} * kInchesPerMeter;
    model.root.instances.insert(model.root.take_id<InstanceId>(), {id, mat4_translation(place)});
  }
  return model;
}

Model two_hundred_thousand_faces() {
  Model model;
  add_face_grid(model.root, 500, 400, 0.5 * kInchesPerMeter);
  return model;
}

struct Subject {
  Model model;
  std::string document = write_model_document(model).value();
  Bytes file = save_model_file(model).value();
};

template <Model (*Build)()>
const Subject& subject() {
  static const Subject built{Build()};
  return built;
}

/// Times `step` without the release of what it returns. The result itself is released with the clock stopped: a model
/// moved from still shares its definitions, so their release would otherwise fall to the clock.
template <class Step>
void measure(benchmark::State& state, Step step) {
  for (auto _ : state) {
    std::optional result(step());
    benchmark::DoNotOptimize(*result);
    state.PauseTiming();
    result.reset();
    state.ResumeTiming();
  }
}

/// A line of the kernel's account of this process, in bytes.
double process_memory(std::string_view label) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word && word != label) {
  }
  double kilobytes = 0;
  status >> kilobytes;
  return kilobytes * 1024;
}

double heap_in_use() {
  const auto heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

/// The most memory in use while opening, less the text, in units of the opened model.
double peak_beside_text(const Subject& subject) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // Forgets the peak so far.
  const double resident = process_memory("VmRSS:");
  const double heap = heap_in_use();
  const auto loaded = load_model_file(subject.file);
  return (process_memory("VmHWM:") - resident - static_cast<double>(subject.document.size())) / (heap_in_use() - heap);
}

void read_document(benchmark::State& state, const Subject& s) {
  measure(state, [&] { return read_model_document(s.document).value(); });
}

void nlohmann_parse(benchmark::State& state, const Subject& s) {
  measure(state, [&] { return Json::parse(s.document); });
}

void write_document(benchmark::State& state, const Subject& s) {
  state.counters["bytes"] = static_cast<double>(s.document.size());
  measure(state, [&] { return write_model_document(s.model).value(); });
}

void nlohmann_dump(benchmark::State& state, const Subject& s) {
  const Json value = Json::parse(s.document);
  measure(state, [&] { return value.dump(); });
}

void deflate(benchmark::State& state, const Subject& s) {
  measure(state, [&] { return deflate_bytes(bytes_of(s.document)); });
}

void inflate(benchmark::State& state, const Subject& s) {
  ZipReader zip = ZipReader::open(s.file).value();
  measure(state, [&] { return zip.read_text(zip.entries()[1]).value(); });
}

void save(benchmark::State& state, const Subject& s) {
  measure(state, [&] { return save_model_file(s.model).value(); });
}

void open(benchmark::State& state, const Subject& s) {
  state.counters["peak_beside_text"] = peak_beside_text(s);
  measure(state, [&] { return load_model_file(s.file).value(); });
}

/// Target: eight threads open at least three times as fast as one, in wall time.
void open_on_threads(benchmark::State& state, const Subject& s) {
  with_threads(static_cast<int>(state.range(0)),
               [&] { measure(state, [&] { return load_model_file(s.file).value(); }); });
}

/// What the allocator still counts as handed out once a file has been opened on all cores and its model dropped, and
/// the threads that read it have gone idle: the blocks of records that the threads keep for their next edit.
void held_after_open(benchmark::State& state, const Subject& s) {
  const auto before = static_cast<double>(mallinfo2().uordblks);
  for (auto _ : state) {
    static_cast<void>(load_model_file(s.file).value());
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    state.counters["held MB"] = (static_cast<double>(mallinfo2().uordblks) - before) / 1e6;
    state.ResumeTiming();
  }
}

#define QM_FILE_BENCHMARK(step)                                                                   \
  BENCHMARK_CAPTURE(step, groups, subject<ten_thousand_groups>())->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(step, faces, subject<two_hundred_thousand_faces>())->Unit(benchmark::kMillisecond)

QM_FILE_BENCHMARK(read_document);
BENCHMARK_CAPTURE(open_on_threads, groups, subject<ten_thousand_groups>())
    ->Arg(1)
    ->Arg(8)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open_on_threads, faces, subject<two_hundred_thousand_faces>())
    ->Arg(1)
    ->Arg(8)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
QM_FILE_BENCHMARK(inflate);
BENCHMARK_CAPTURE(held_after_open, faces, subject<two_hundred_thousand_faces>())
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
QM_FILE_BENCHMARK(open);
QM_FILE_BENCHMARK(write_document);
QM_FILE_BENCHMARK(deflate);
QM_FILE_BENCHMARK(save);
QM_FILE_BENCHMARK(nlohmann_parse);
QM_FILE_BENCHMARK(nlohmann_dump);

}  // namespace
}  // namespace qm
