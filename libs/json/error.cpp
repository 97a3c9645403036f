#include "json/error.h"

#include <fmt/format.h>

namespace qm::json {

std::string Error::text() const {
  return line == 0 ? message : fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace qm::json
