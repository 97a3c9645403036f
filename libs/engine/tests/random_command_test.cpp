#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tests/fixtures/random_commands.h"

namespace qm {
namespace {

class RandomCommands : public testing::TestWithParam<unsigned> {};

TEST_P(RandomCommands, NeverFaultAndCanAllBeUndone) {
  constexpr int kRunsOfEach = 6;
  std::mt19937 random(GetParam());
  const Choose choose = [&](std::uint32_t bound) { return random() % bound; };

  const std::vector<const CommandSpec*> runs = shuffled_commands(kRunsOfEach, random);

  TestSession s;
  std::size_t successes = 0;
  for (const CommandSpec* spec : runs) {
    const RandomCommand run = run_random_command(s, *spec, choose);
    ASSERT_EQ(run.fault, "") << run.call;
    successes += run.succeeded;
  }
  EXPECT_GT(successes, runs.size() / 4) << "the made-up arguments no longer reach into the commands";
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomCommands, testing::Range(1u, 5u));

}  // namespace
}  // namespace qm
