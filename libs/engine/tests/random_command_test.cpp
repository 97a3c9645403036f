/*
 * Runs made-up commands on a fresh session for seeds 1 to 4 and expects more than a quarter of
 * them to succeed.
 */
#include <gtest/gtest.h>

#include "engine/registry.h"
#include "engine/tests/fixtures/random_command_walk.h"

namespace qm {
namespace {

class RandomCommands : public testing::TestWithParam<unsigned> {};

TEST_P(RandomCommands, NeverFaultAndCanAllBeUndone) {
  TestSession s;
  // The 6 must match the one passed below: 100 commands would mean 600 runs, with over 150
  // successes.
  const std::size_t runs = registry().size() * 6;
  const std::size_t successes =
      run_commands_at_random(s, GetParam(), 6, [](const CommandSpec&, const RandomCommand&) {});
  EXPECT_GT(successes, runs / 4) << "the made-up arguments no longer reach into the commands";
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomCommands, testing::Range(1u, 5u));

}  // namespace
}  // namespace qm
