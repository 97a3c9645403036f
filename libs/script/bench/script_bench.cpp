#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "script/engine.h"

// The interpreter on four classic programs, with the Script Console's limits (raised so that the programs fit, still
// checked) and with none, and beside it Python 3 and Lua 5.4 running the same programs statement for statement (when
// installed). Every figure is the program's own clock around its work, start-up and compiling left out. Run pinned to
// one core, the programs in turns:
//   taskset -c N script_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
namespace {

using namespace qm::script;

struct Program {
  const char* name;
  const char* script;
  const char* python;
  const char* lua;
  const char* expected;  // the script's value, in its debug form
};

constexpr Program kPrograms[] = {
    {"countdown_1000000",
     "let x = 1000000;\n"
     "while x > 0 { x -= 1; }\n"
     "x",
     "x = 1000000\n"
     "while x > 0:\n"
     "    x -= 1\n",
     "local x = 1000000\n"
     "while x > 0 do x = x - 1 end\n",
     "0"},
    {"sieve_1000000",
     "let N = 1000000;\n"
     "let sieve = [];\n"
     "sieve.pad(N + 1, true);\n"
     "sieve[0] = false;\n"
     "sieve[1] = false;\n"
     "for p in 2..=N {\n"
     "  if sieve[p] {\n"
     "    for m in range(2 * p, N + 1, p) { sieve[m] = false; }\n"
     "  }\n"
     "}\n"
     "let count = 0;\n"
     "for s in sieve { if s { count += 1; } }\n"
     "count",
     "N = 1000000\n"
     "sieve = [True] * (N + 1)\n"
     "sieve[0] = False\n"
     "sieve[1] = False\n"
     "for p in range(2, N + 1):\n"
     "    if sieve[p]:\n"
     "        for m in range(2 * p, N + 1, p):\n"
     "            sieve[m] = False\n"
     "count = 0\n"
     "for s in sieve:\n"
     "    if s:\n"
     "        count += 1\n",
     "local N = 1000000\n"
     "local sieve = {}\n"
     "for i = 0, N do sieve[i] = true end\n"
     "sieve[0] = false\n"
     "sieve[1] = false\n"
     "for p = 2, N do\n"
     "  if sieve[p] then\n"
     "    for m = 2 * p, N, p do sieve[m] = false end\n"
     "  end\n"
     "end\n"
     "local count = 0\n"
     "for i = 0, N do if sieve[i] then count = count + 1 end end\n",
     "78498"},
    {"fibonacci_28_five_times",
     "fn fib(n) {\n"
     "  if n < 2 { n } else { fib(n - 1) + fib(n - 2) }\n"
     "}\n"
     "let r = 0;\n"
     "for i in 0..5 { r = fib(28); }\n"
     "r",
     "def fib(n):\n"
     "    if n < 2:\n"
     "        return n\n"
     "    else:\n"
     "        return fib(n - 1) + fib(n - 2)\n"
     "r = 0\n"
     "for i in range(5):\n"
     "    r = fib(28)\n",
     "local function fib(n)\n"
     "  if n < 2 then return n else return fib(n - 1) + fib(n - 2) end\n"
     "end\n"
     "local r = 0\n"
     "for i = 0, 4 do r = fib(28) end\n",
     "317811"},
    {"matrix_multiply_50",
     "let n = 50;\n"
     "let tmp = 1.0 / n / n;\n"
     "let a = [];\n"
     "for i in 0..n { let row = []; for j in 0..n { row.push(tmp * (i - j) * (i + j)); } a.push(row); }\n"
     "let b = [];\n"
     "for i in 0..n { let row = []; for j in 0..n { row.push(tmp * (i + j) * (i - j + 1)); } b.push(row); }\n"
     "let b2 = [];\n"
     "for j in 0..n { let row = []; for i in 0..n { row.push(b[i][j]); } b2.push(row); }\n"
     "let c = [];\n"
     "for i in 0..n { let row = []; row.pad(n, 0.0); c.push(row); }\n"
     "for i in 0..n {\n"
     "  for j in 0..n {\n"
     "    for z in 0..n { c[i][j] += a[i][z] * b2[j][z]; }\n"
     "  }\n"
     "}\n"
     "c[n / 2][n / 2]",
     "n = 50\n"
     "tmp = 1.0 / n / n\n"
     "a = []\n"
     "for i in range(n):\n"
     "    row = []\n"
     "    for j in range(n):\n"
     "        row.append(tmp * (i - j) * (i + j))\n"
     "    a.append(row)\n"
     "b = []\n"
     "for i in range(n):\n"
     "    row = []\n"
     "    for j in range(n):\n"
     "        row.append(tmp * (i + j) * (i - j + 1))\n"
     "    b.append(row)\n"
     "b2 = []\n"
     "for j in range(n):\n"
     "    row = []\n"
     "    for i in range(n):\n"
     "        row.append(b[i][j])\n"
     "    b2.append(row)\n"
     "c = []\n"
     "for i in range(n):\n"
     "    row = [0.0] * n\n"
     "    c.append(row)\n"
     "for i in range(n):\n"
     "    for j in range(n):\n"
     "        for z in range(n):\n"
     "            c[i][j] += a[i][z] * b2[j][z]\n",
     "local n = 50\n"
     "local tmp = 1.0 / n / n\n"
     "local a = {}\n"
     "for i = 0, n - 1 do local row = {} for j = 0, n - 1 do row[j] = tmp * (i - j) * (i + j) end a[i] = row end\n"
     "local b = {}\n"
     "for i = 0, n - 1 do local row = {} for j = 0, n - 1 do row[j] = tmp * (i + j) * (i - j + 1) end b[i] = row "
     "end\n"
     "local b2 = {}\n"
     "for j = 0, n - 1 do local row = {} for i = 0, n - 1 do row[i] = b[i][j] end b2[j] = row end\n"
     "local c = {}\n"
     "for i = 0, n - 1 do local row = {} for j = 0, n - 1 do row[j] = 0.0 end c[i] = row end\n"
     "for i = 0, n - 1 do\n"
     "  for j = 0, n - 1 do\n"
     "    for z = 0, n - 1 do c[i][j] = c[i][j] + a[i][z] * b2[j][z] end\n"
     "  end\n"
     "end\n",
     "-4.7009663999999995"},
    {"sort_50000_with_closure",
     "let seed = 12345;\n"
     "let a = [];\n"
     "for i in 0..50000 { seed = (seed * 1103515245 + 12345) % 2147483648; a.push(seed); }\n"
     "a.sort(|x, y| if x < y { -1 } else if x > y { 1 } else { 0 });\n"
     "a.len()",
     "import functools\n"
     "seed = 12345\n"
     "a = []\n"
     "for i in range(50000):\n"
     "    seed = (seed * 1103515245 + 12345) % 2147483648\n"
     "    a.append(seed)\n"
     "a.sort(key=functools.cmp_to_key(lambda x, y: -1 if x < y else (1 if x > y else 0)))\n",
     "local seed = 12345\n"
     "local a = {}\n"
     "for i = 1, 50000 do seed = (seed * 1103515245 + 12345) % 2147483648 a[i] = seed end\n"
     "table.sort(a, function(x, y) return x < y end)\n",
     "50000"},
};

// The Script Console's limits, with the operation budget, the time limit and the array size raised so that the
// programs fit; every one of them is still checked, the time limit through the progress callback as the console has it.
void console_limits(Engine& engine) {
  engine.limits = Limits{.max_call_depth = 32,
                         .max_expr_depth = 64,
                         .max_function_expr_depth = 32,
                         .max_operations = 10'000'000'000,
                         .max_variables = 10'000,
                         .max_functions = 10'000,
                         .max_string_bytes = 4'194'304,
                         .max_array_items = 2'000'000,
                         .max_map_entries = 10'000};
  const auto deadline = std::make_shared<std::optional<Clock::time_point>>(Clock::now() + std::chrono::minutes(10));
  engine.on_progress([deadline](std::uint64_t) -> std::optional<Value> {
    if (*deadline && Clock::now() >= **deadline) return Value("time limit");
    return std::nullopt;
  });
}

void run_script(benchmark::State& state, const Program& program, bool limited) {
  Engine engine;
  if (limited) console_limits(engine);
  const auto ast = engine.compile(program.script);
  if (!ast) {
    state.SkipWithError(ast.error().text().c_str());
    return;
  }
  for (auto _ : state) {
    Scope scope;
    const auto start = Clock::now();
    auto result = engine.run(*ast, scope);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!result) {
      state.SkipWithError(result.error().text().c_str());
      break;
    }
    if (result->debug() != program.expected) {
      state.SkipWithError(("gave " + result->debug()).c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}

struct Peer {
  const char* program;
  const char* Program::*source;
  // The peer's program around the work: it starts the clock, does the work and writes the seconds since then as its
  // last line.
  std::string (*timed)(std::string_view work);
};

// Python runs the work in a function, where its variables are locals, the quickest that it has and the likes of the
// script's variables, which are slots; at a module's top level each would be looked up by its name.
std::string python_timed(std::string_view work) {
  std::string text = "import time\ndef qm_work():\n";
  while (!work.empty()) {
    const std::size_t end = work.find('\n');
    text += "    ";
    text += work.substr(0, end);
    text += '\n';
    work.remove_prefix(end == std::string_view::npos ? work.size() : end + 1);
  }
  return text + "qm_start = time.perf_counter()\nqm_work()\nprint(time.perf_counter() - qm_start)\n";
}
// os.clock is processor time, as good as the wall clock on a pinned core that runs one program at a time.
std::string lua_timed(std::string_view work) {
  return "local qm_start = os.clock()\n" + std::string(work) + "print(os.clock() - qm_start)\n";
}

constexpr Peer kPython{"python3", &Program::python, python_timed};
constexpr Peer kLua{"lua5.4", &Program::lua, lua_timed};

bool write_text(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  const bool written = std::fputs(text.c_str(), file) >= 0;
  return std::fclose(file) == 0 && written;
}

// Runs `command` and gives the number on the last line it writes; none when it fails.
std::optional<double> seconds_reported_by(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::array<char, 256> line{};
  std::string last;
  while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) last = line.data();
  if (pclose(pipe) != 0 || last.empty()) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(last.c_str(), &end);
  if (end == last.c_str()) return std::nullopt;
  return seconds;
}

// The peer's own clock around the program, one process for each run. Skipped when the peer is not installed.
void run_peer(benchmark::State& state, const Peer& peer, const Program& program) {
  const std::string check = std::string("command -v ") + peer.program + " > /dev/null 2>&1";
  if (std::system(check.c_str()) != 0) {
    state.SkipWithError("not installed");
    return;
  }
  const std::string path = std::string("/tmp/qm_script_bench_") + peer.program + "_" + program.name;
  if (!write_text(path, peer.timed(program.*peer.source))) {
    state.SkipWithError("cannot write the program");
    return;
  }
  const std::string command = std::string(peer.program) + " " + path;
  for (auto _ : state) {
    const auto seconds = seconds_reported_by(command);
    if (!seconds) {
      state.SkipWithError("failed");
      break;
    }
    state.SetIterationTime(*seconds);
  }
}

const bool registered = [] {
  for (const Program& p : kPrograms) {
    benchmark::RegisterBenchmark((std::string("script/") + p.name).c_str(),
                                 [&p](benchmark::State& s) { run_script(s, p, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark((std::string("script_unlimited/") + p.name).c_str(),
                                 [&p](benchmark::State& s) { run_script(s, p, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    for (const Peer* peer : {&kPython, &kLua}) {
      benchmark::RegisterBenchmark((std::string(peer->program) + "/" + p.name).c_str(),
                                   [peer, &p](benchmark::State& s) { run_peer(s, *peer, p); })
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    }
  }
  return true;
}();

}  // namespace
