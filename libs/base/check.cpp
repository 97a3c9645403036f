/*
 * Turns a broken invariant into an exception whose source path starts at its last "libs/", or
 * stays whole without one.
 */
#include "base/check.h"

#include <string_view>

#include <fmt/format.h>

namespace qm {

void throw_internal_fault(const char* what, const char* file, int line) {
  std::string_view path = file;
  if (const size_t start = path.rfind("libs/"); start != path.npos) path.remove_prefix(start);
  throw InternalFault(fmt::format("{} ({}:{})", what, path, line));
}

}  // namespace qm
