#pragma once

#include <expected>
#include <utility>

#include <fmt/core.h>

#include "model/core/model_error.h"

namespace qm {

/// The failure with which a check reports its finding: `return invalid_record("{} is a loop edge", id);`
template <class... Args>
std::unexpected<ModelError> invalid_record(fmt::format_string<Args...> finding, Args&&... args) {
  return fail(ModelError::invalid_model(fmt::format(finding, std::forward<Args>(args)...)));
}

}  // namespace qm
