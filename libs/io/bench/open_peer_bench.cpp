#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/tests/fixtures/temp_folder.h"
#include "io/bench/program_cost.h"

// `quillmere-cli info` on a grid of 10,000 boxes, each a group, beside another modeller that opens the same boxes from
// its own file, each as a program started anew.
namespace qm {
namespace {

/// Makes the boxes of `sample --big 100`, each an object with a mesh of its own, and saves them where `--` says.
constexpr std::string_view kMakeBoxes = R"(import bpy, sys
out = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
collection = bpy.context.scene.collection
corners = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
sides = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
for i in range(10000):
    side = 0.5 + i * 1e-4
    mesh = bpy.data.meshes.new(f"Group#{i}")
    mesh.from_pydata([(x * side, y * side, z * side) for x, y, z in corners], [], sides)
    box = bpy.data.objects.new(f"Group#{i}", mesh)
    box.location = (i % 100 * 1.5, i // 100 * 1.5, 0)
    collection.objects.link(box)
bpy.ops.wm.save_as_mainfile(filepath=out)
)";

/// Target: `info` in at most an eighth of the time of the other program's opening (`ours_over_peer`), at a peak of at
/// most 95 MB (`ours_peak_MB`, the most of the runs). The other program's start with no file is measured too, and
/// `ours_over_peer_open` leaves it out of its time.
void info_against_peer(benchmark::State& state) {
  const std::string cli = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillmere-cli").string();
  if (!std::filesystem::exists(cli)) return state.SkipWithError("quillmere-cli is not built");
  if (std::system("blender --version > /dev/null 2>&1") != 0) return state.SkipWithError("no other modeller");
  const TempFolder folder;
  const std::vector<std::string> peer_start{"blender", "--background", "--factory-startup"};
  std::vector<std::string> make = peer_start;
  make.insert(make.end(), {"--python-exit-code", "1", "--python", folder.write("boxes.py", kMakeBoxes), "--",
                           folder / "boxes.blend"});
  try {
    run_program({cli, "sample", "--big", "100", "--out", folder / "boxes.qmo"});
    run_program(make);
  } catch (const std::runtime_error& failure) {
    return state.SkipWithError(failure.what());
  }
  std::vector<std::string> peer_open = peer_start;
  peer_open.push_back(folder / "boxes.blend");

  double ours = 0, ours_peak = 0, peer = 0, peer_empty = 0;
  for (auto _ : state) {
    const ProgramCost info = run_program({cli, "info", folder / "boxes.qmo"});
    ours += info.seconds;
    ours_peak = std::max(ours_peak, info.peak_bytes);
    peer += run_program(peer_open).seconds;
    peer_empty += run_program(peer_start).seconds;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["ours_seconds"] = ours / runs;
  state.counters["ours_peak_MB"] = ours_peak / 1e6;
  state.counters["peer_seconds"] = peer / runs;
  state.counters["peer_empty_seconds"] = peer_empty / runs;
  state.counters["ours_over_peer"] = ours / peer;
  state.counters["ours_over_peer_open"] = ours / (peer - peer_empty);
}
BENCHMARK(info_against_peer)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace qm
