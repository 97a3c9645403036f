#pragma once

#include <string>

#include <gtest/gtest.h>

#include "model/core/model_error.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {

/// The message of a refusal, or an empty text for a success.
template <class T>
std::string refusal_text(const ModelResult<T>& result) {
  return result ? "" : result.error().message();
}

}  // namespace qm

/// The operation succeeded; if not, its message is shown.
#define ASSERT_OK(...) ASSERT_EQ(::qm::refusal_text(__VA_ARGS__), "")

/// The operation was refused with this message.
#define EXPECT_REFUSED(result, message) EXPECT_EQ(::qm::refusal_text(result), message)

/// The container passes its check.
#define EXPECT_SOUND(entities) EXPECT_EQ(::qm::first_fault(entities), "")
