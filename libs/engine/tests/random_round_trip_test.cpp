/*
 * Saves the model in the native format after each successful changing command of a random walk,
 * loads it again and expects an equal model.
 */
#include <gtest/gtest.h>

#include "engine/tests/fixtures/random_command_walk.h"
#include "io/native/model_file.h"

namespace qm {
namespace {

class RandomRoundTrip : public testing::TestWithParam<unsigned> {};

// Whatever a command puts in the model, the native file keeps.
TEST_P(RandomRoundTrip, WhatCommandsMakeIsSavedAndOpensTheSame) {
  TestSession s;
  run_commands_at_random(s, GetParam(), 3, [&](const CommandSpec& spec, const RandomCommand& run) {
    // Refused and read-only commands are skipped, as they give nothing new to save.
    if (!run.succeeded || !spec.changes_model) return;
    const auto bytes = save_model_file(s.model);
    // A failed ASSERT returns from this callback only, not from the test body.
    ASSERT_TRUE(bytes) << run.call << ": " << bytes.error().message();
    const auto loaded = load_model_file(*bytes);
    ASSERT_TRUE(loaded) << run.call << ": " << loaded.error().message();
    ASSERT_TRUE(loaded->model == s.model) << run.call;
  });
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomRoundTrip, testing::Range(1u, 4u));

}  // namespace
}  // namespace qm
