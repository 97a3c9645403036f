#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "script/engine.h"

// The interpreter on four classic workloads, with and without limits, and beside it Python 3 and Lua 5.4 running
// the same algorithms (when installed), timed in the same run so that the ratios between them mean something.
namespace {

using namespace qm::script;

struct Workload {
  const char* name;
  const char* script;
  const char* python;
  const char* lua;
};

constexpr Workload kWorkloads[] = {
    {"fibonacci_30", "fn fib(n) { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } } fib(30)",
     "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\nfib(30)\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end fib(30)"},
    {"sieve_1000000",
     "let n = 1000000; let sieve = []; sieve.pad(n + 1, true); let count = 0;"
     "for i in 2..=n { if sieve[i] { count += 1; let j = i * i; while j <= n { sieve[j] = false; j += i; } } } count",
     "n = 1000000\nsieve = [True] * (n + 1)\ncount = 0\nfor i in range(2, n + 1):\n    if sieve[i]:\n"
     "        count += 1\n        j = i * i\n        while j <= n:\n            sieve[j] = False\n            j += i\n",
     "local n = 1000000 local sieve = {} for i = 0, n do sieve[i] = true end local count = 0 "
     "for i = 2, n do if sieve[i] then count = count + 1 local j = i * i while j <= n do sieve[j] = false j = j + i "
     "end end end"},
    {"countdown_10000000", "let x = 10000000; while x > 0 { x -= 1; } x", "x = 10000000\nwhile x > 0:\n    x -= 1\n",
     "local x = 10000000 while x > 0 do x = x - 1 end"},
    {"sort_50000_with_closure",
     "let seed = 12345; let a = []; for i in 0..50000 { seed = (seed * 1103515245 + 12345) % 2147483648; a.push(seed); "
     "}"
     "a.sort(|x, y| if x < y { -1 } else if x > y { 1 } else { 0 }); a.len()",
     "import functools\nseed = 12345\na = []\nfor i in range(50000):\n    seed = (seed * 1103515245 + 12345) % "
     "2147483648\n"
     "    a.append(seed)\na.sort(key=functools.cmp_to_key(lambda x, y: -1 if x < y else (1 if x > y else 0)))\n",
     "local seed = 12345 local a = {} for i = 1, 50000 do seed = (seed * 1103515245 + 12345) % 2147483648 a[i] = seed "
     "end table.sort(a, function(x, y) return x < y end)"},
};

Limits generous_limits() {
  return Limits{.max_call_depth = 64,
                .max_expr_depth = 64,
                .max_function_expr_depth = 32,
                .max_operations = 1'000'000'000,
                .max_variables = 10'000,
                .max_functions = 10'000,
                .max_string_bytes = 4'194'304,
                .max_array_items = 2'000'000,
                .max_map_entries = 10'000};
}

void run_script(benchmark::State& state, const Workload& workload, bool limited) {
  Engine engine;
  if (limited) engine.limits = generous_limits();
  const Ast ast = engine.compile(workload.script).value();
  for (auto _ : state) {
    Scope scope;
    auto result = engine.run(ast, scope);
    if (!result) state.SkipWithError(result.error().text().c_str());
    benchmark::DoNotOptimize(result);
  }
}

// The processor time that finished child processes have used, in seconds.
double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The processor time of one run of `command`, in seconds.
double cpu_seconds_of(const std::string& command, bool& failed) {
  const double start = children_cpu_seconds();
  failed = failed || std::system(command.c_str()) != 0;
  return children_cpu_seconds() - start;
}

void write_text(const std::string& path, const char* text) {
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}

// Runs another interpreter on `source` and times the processor time of the process, as the interpreter's own figures
// are read in processor time: on a busy machine the wall clock says more about the others than about either. The time
// to start the program on an empty file (a launcher script in front of it included) is taken off, so that the figure
// is that of the algorithm. Skipped when the program is not installed.
void run_program(benchmark::State& state, const char* program, const char* source) {
  const std::string check = std::string("command -v ") + program + " > /dev/null 2>&1";
  if (std::system(check.c_str()) != 0) {
    state.SkipWithError("not installed");
    return;
  }
  const std::string path = std::string("/tmp/qm_script_bench_") + program;
  const std::string empty = path + "_empty";
  write_text(path, source);
  write_text(empty, "");
  bool failed = false;
  double start_up = 1e9;
  for (int i = 0; i < 3; ++i) start_up = std::min(start_up, cpu_seconds_of(std::string(program) + " " + empty, failed));
  const std::string command = std::string(program) + " " + path;
  for (auto _ : state) state.SetIterationTime(std::max(0.0, cpu_seconds_of(command, failed) - start_up));
  if (failed) state.SkipWithError("failed");
}

const bool registered = [] {
  for (const Workload& w : kWorkloads) {
    benchmark::RegisterBenchmark((std::string("script/") + w.name).c_str(), [&w](benchmark::State& s) {
      run_script(s, w, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("script_limited/") + w.name).c_str(), [&w](benchmark::State& s) {
      run_script(s, w, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("python3/") + w.name).c_str(),
                                 [&w](benchmark::State& s) { run_program(s, "python3", w.python); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark((std::string("lua5.4/") + w.name).c_str(),
                                 [&w](benchmark::State& s) { run_program(s, "lua5.4", w.lua); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  }
  return true;
}();

}  // namespace
