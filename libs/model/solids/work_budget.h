#pragma once

#include <cstdint>

#include "model/core/model_error.h"

namespace qm {

/// Bounds the effort of one solid operation, so that a hopeless one ends. A unit is one test of a point against a
/// vertex, a side, a face or a triangle, counted as if no search had been spared.
struct WorkBudget {
  std::uint64_t left = 2'000'000'000;

  ModelResult<> charge(std::uint64_t units) {
    if (units > left) return fail(ModelError::limit_exceeded("solid operation work"));
    left -= units;
    return {};
  }
};

}  // namespace qm
