/*
 * Gives gtest assertions that compare points and boxes within an absolute 1e-6 and print the
 * actual values when they differ.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/results.h"
#include "geom/aabb.h"

// Equal but for rounding: `EXPECT_TRUE(near(point, {1, 2, 3}))`.
namespace qm {

inline testing::AssertionResult near(const Vec3& actual, const Vec3& expected) {
  // A NaN coordinate makes this comparison false, so such a point fails.
  if (distance(actual, expected) < 1e-6) return testing::AssertionSuccess();
  return testing::AssertionFailure() << json::compact(actual) << " is not " << json::compact(expected);
}

inline testing::AssertionResult near(const Aabb& actual, const Aabb& expected) {
  if (near(actual.min, expected.min) && near(actual.max, expected.max)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "it spans " << json::compact(actual.min) << " to " << json::compact(actual.max);
}

}  // namespace qm
