#include "base/parallel.h"

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ParallelForInOrder, EachIndexRunsOnceAndOneThreadTakesThemInTheOrderGiven) {
  const std::vector<std::size_t> order{5, 0, 3, 1, 4, 2};
  std::vector<std::size_t> taken;
  with_threads(1, [&] { parallel_for_in_order(order, [&](std::size_t i) { taken.push_back(i); }); });
  EXPECT_EQ(taken, order);

  std::vector<std::size_t> many(10'000);
  std::iota(many.rbegin(), many.rend(), std::size_t{0});
  std::vector<std::atomic<int>> runs(many.size());
  with_threads(8, [&] { parallel_for_in_order(many, [&](std::size_t i) { runs[i].fetch_add(1); }); });
  std::vector<int> counts;
  for (const std::atomic<int>& r : runs) counts.push_back(r.load());
  EXPECT_THAT(counts, testing::Each(1));
}

TEST(ParallelForInOrder, AFailureStopsTheHandingOutAndReachesTheCaller) {
  std::vector<std::size_t> order(1000);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto failing_at_10 = [&](std::atomic<std::size_t>& ran) {
    parallel_for_in_order(order, [&](std::size_t i) {
      ran.fetch_add(1);
      if (i == 10) throw std::runtime_error("index 10");
    });
  };
  std::atomic<std::size_t> ran = 0;
  with_threads(1, [&] { EXPECT_THROW(failing_at_10(ran), std::runtime_error); });
  EXPECT_EQ(ran.load(), 11u);
  with_threads(8, [&] { EXPECT_THROW(failing_at_10(ran), std::runtime_error); });
}

}  // namespace
}  // namespace qm
