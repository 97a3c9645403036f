// The start of every benchmark program: the process is set up as the programs set theirs up, then the benchmarks run.

#include <benchmark/benchmark.h>

#include "base/freed_memory.h"

int main(int count, char** words) {
  qm::keep_freed_memory();
  benchmark::Initialize(&count, words);
  if (benchmark::ReportUnrecognizedArguments(count, words)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
