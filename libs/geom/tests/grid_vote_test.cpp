#include "geom/grid_vote.h"

#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr double kDegree = std::numbers::pi / 180;

TEST(GridVote, LinesAQuarterTurnApartVoteForOneGrid) {
  // Two short sides at 10° and 100° outweigh one long side at 40°.
  const std::vector<WeightedAngle> sides{{10 * kDegree, 3}, {40 * kDegree, 5}, {100 * kDegree, 3}};
  const auto vote = grid_vote(sides, 2 * kDegree);
  ASSERT_TRUE(vote);
  EXPECT_DOUBLE_EQ(vote->angle, 100 * kDegree);  // the later of the two equal ones
  EXPECT_DOUBLE_EQ(vote->score, 6);
}

TEST(GridVote, NeighboursWithinTheToleranceCountAcrossTheQuarterTurn) {
  const std::vector<WeightedAngle> sides{{-44 * kDegree, 1}, {44.5 * kDegree, 1}, {20 * kDegree, 1.5}};
  const auto vote = grid_vote(sides, 2 * kDegree);
  ASSERT_TRUE(vote);
  EXPECT_DOUBLE_EQ(vote->angle, 44.5 * kDegree);
  EXPECT_DOUBLE_EQ(vote->score, 2);
  EXPECT_EQ(grid_vote({}, 2 * kDegree), std::nullopt);
}

}  // namespace
}  // namespace qm
