/*
 * Checks that errors and faults come out where the caller can see them, from `QM_TRY` and from a
 * parallel loop.
 */
#include <memory>

#include <gtest/gtest.h>

#include "base/check.h"
#include "base/parallel.h"
#include "base/result.h"

namespace qm {
namespace {

TEST(Result, TryMovesTheValueOutOrPassesTheErrorUp) {
  const auto doubled = [](Result<std::unique_ptr<int>, const char*> input) -> Result<int> {
    // A `unique_ptr` cannot be copied, so this compiles only if the value is moved.
    return *QM_TRY(std::move(input)) * 2;
  };
  EXPECT_EQ(doubled(std::make_unique<int>(4)), 8);
  EXPECT_EQ(doubled(fail("no")).error(), "no");
}

TEST(Check, AFaultInAParallelLoopReachesTheCaller) {
  EXPECT_THROW(parallel_for(100, [](size_t i) { QM_CHECK(i != 57); }), InternalFault);
}

}  // namespace
}  // namespace qm
