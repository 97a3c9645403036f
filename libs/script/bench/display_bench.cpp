#include <string>

#include <benchmark/benchmark.h>

#include "script/value.h"

// Showing values as `to_string` does, with no limit and held to the string limit of extensions, which it looks at
// as the text grows. Compare the two within one run, pinned to one core.
namespace {

using namespace qm::script;

constexpr std::uint64_t kStringLimit = 4'194'304;

Value numbers() {
  Array items;
  for (int i = 0; i < 50'000; ++i) items.emplace_back(i % 2 == 0 ? Value(i * 1000) : Value(i / 7.0));
  return Value(std::move(items));
}

Value records() {
  Array items;
  for (int i = 0; i < 5'000; ++i) {
    items.emplace_back(Map{{"name", Value("plant " + std::to_string(i))}, {"height", Value(i / 10.0)}});
  }
  return Value(std::move(items));
}

void show(benchmark::State& state, const Value& value, std::uint64_t limit) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto text = value.display(limit);
    bytes = text->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_ShowNumbers(benchmark::State& state) { show(state, numbers(), static_cast<std::uint64_t>(state.range(0))); }
void BM_ShowRecords(benchmark::State& state) { show(state, records(), static_cast<std::uint64_t>(state.range(0))); }

BENCHMARK(BM_ShowNumbers)->Arg(0)->Arg(kStringLimit);
BENCHMARK(BM_ShowRecords)->Arg(0)->Arg(kStringLimit);

}  // namespace
