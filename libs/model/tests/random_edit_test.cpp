#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model/tests/fixtures/random_edits.h"

namespace qm {
namespace {

constexpr unsigned kSeeds = 60;
constexpr int kEditsPerSeed = 30;

void edit_at_random(Scatter scatter) {
  std::map<std::string, int> successes;
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    std::mt19937 random(seed);
    const Choose choose = [&](std::uint32_t bound) { return random() % bound; };
    Entities entities;
    for (int step = 0; step < kEditsPerSeed; ++step) {
      const RandomEdit edit = apply_random_edit(entities, choose, scatter);
      ASSERT_EQ(edit.fault, "") << edit.name << " at step " << step << " of seed " << seed;
      successes[edit.name] += edit.succeeded;
    }
  }
  for (const auto& [name, count] : successes) EXPECT_GT(count, 0) << name << " was never put to the test";
}

TEST(RandomEdits, LeaveTheContainerSoundOnAGrid) { edit_at_random(Scatter::OnGrid); }
TEST(RandomEdits, LeaveTheContainerSoundOffTheGrid) { edit_at_random(Scatter::OffGrid); }
TEST(RandomEdits, LeaveTheContainerSoundAtToleranceScale) { edit_at_random(Scatter::NearGrid); }

}  // namespace
}  // namespace qm
