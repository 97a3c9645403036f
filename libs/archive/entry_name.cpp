/*
 * Judges an entry's name as text alone, without asking the file system.
 */
#include "archive/entry_name.h"

#include <algorithm>
#include <cstddef>

#include "base/text.h"

namespace qm {

bool is_safe_entry_name(std::string_view name) {
  constexpr std::size_t kMaxBytes = 1024;
  if (name.empty() || name.size() > kMaxBytes || name.contains('\\') || has_controls(name)) return false;
  // A leading, trailing or doubled slash leaves an empty part, so "/a" and "a/" fail here.
  return std::ranges::none_of(split(name, '/'),
                              [](std::string_view part) { return part.empty() || part == "." || part == ".."; });
}

}  // namespace qm
