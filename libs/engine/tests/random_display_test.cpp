#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/registry.h"
#include "engine/tests/fixtures/random_commands.h"
#include "render/display_scene.h"

namespace qm {
namespace {

/// Empty when the two scenes show the same.
std::string first_difference(const DisplayScene& kept, const DisplayScene& fresh) {
  const auto shown = kept.placements();
  const auto wanted = fresh.placements();
  if (shown.size() != wanted.size()) return fmt::format("{} placements, not {}", shown.size(), wanted.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const ScenePlacement& a = shown[i];
    const ScenePlacement& b = wanted[i];
    if (a.path != b.path || a.transform != b.transform || a.faded != b.faded || a.plant != b.plant) {
      return fmt::format("placement {} is elsewhere or looks otherwise", i);
    }
    if (!(a.bounds == b.bounds) || !(*a.mesh == *b.mesh)) return fmt::format("the mesh of placement {} is stale", i);
  }
  return kept.bounds() == fresh.bounds() ? "" : "the bounds are stale";
}

class RandomDisplay : public testing::TestWithParam<unsigned> {};

// The window keeps one scene and updates it after every change; it must show what one built anew would.
TEST_P(RandomDisplay, AKeptSceneShowsWhatAFreshOneShows) {
  constexpr int kRunsOfEach = 3;
  std::mt19937 random(GetParam());
  const Choose choose = [&](std::uint32_t bound) { return random() % bound; };

  std::vector<const CommandSpec*> runs;
  for (const CommandSpec& spec : registry()) runs.insert(runs.end(), kRunsOfEach, &spec);
  std::ranges::shuffle(runs, random);

  TestSession s;
  DisplayScene kept;
  for (const CommandSpec* spec : runs) {
    const RandomCommand run = run_random_command(s, *spec, choose);
    ASSERT_EQ(run.fault, "") << run.call;
    const OpenContext context{.path = s.edit_path};
    kept.update(s.model, context);
    DisplayScene fresh;
    fresh.update(s.model, context);
    ASSERT_EQ(first_difference(kept, fresh), "") << run.call;
  }
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomDisplay, testing::Range(1u, 4u));

}  // namespace
}  // namespace qm
