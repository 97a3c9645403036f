#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tests/fixtures/random_commands.h"
#include "io/native/model_file.h"

namespace qm {
namespace {

class RandomRoundTrip : public testing::TestWithParam<unsigned> {};

// Whatever a command puts in the model, the native file keeps.
TEST_P(RandomRoundTrip, WhatCommandsMakeIsSavedAndOpensTheSame) {
  constexpr int kRunsOfEach = 3;
  std::mt19937 random(GetParam());
  const Choose choose = [&](std::uint32_t bound) { return random() % bound; };

  const std::vector<const CommandSpec*> runs = shuffled_commands(kRunsOfEach, random);

  TestSession s;
  for (const CommandSpec* spec : runs) {
    const RandomCommand run = run_random_command(s, *spec, choose);
    ASSERT_EQ(run.fault, "") << run.call;
    if (!run.succeeded || !spec->changes_model) continue;
    const auto bytes = save_model_file(s.model);
    ASSERT_TRUE(bytes) << run.call << ": " << bytes.error().message();
    const auto loaded = load_model_file(*bytes);
    ASSERT_TRUE(loaded) << run.call << ": " << loaded.error().message();
    ASSERT_TRUE(loaded->model == s.model) << run.call;
  }
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomRoundTrip, testing::Range(1u, 4u));

}  // namespace
}  // namespace qm
