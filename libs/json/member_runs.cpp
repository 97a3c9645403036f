/*
 * Finds a likely member start by searching for the text that follows its digits, then stepping
 * back over them.
 */
#include "json/member_runs.h"

#include <algorithm>
#include <functional>
#include <string>

namespace qm::json {

const char* find_numbered_member(const char* from, const char* end, std::string_view first_key, std::size_t window) {
  if (from >= end) return nullptr;
  const char* last = end - from > static_cast<std::ptrdiff_t>(window) ? from + window : end;
  // The part after the digits, which is rarer than the digits themselves.
  const std::string opening = std::string("\":{\"").append(first_key).append("\":");
  const std::boyer_moore_horspool_searcher searcher(opening.begin(), opening.end());
  for (const char* at = from; at < last;) {
    // Looks past the window by the length of the pattern, so that a match starting just before its
    // end is still seen whole.
    const char* stop = end - last > static_cast<std::ptrdiff_t>(opening.size()) ? last + opening.size() : end;
    const char* found = std::search(at, stop, searcher);
    if (found == stop || found >= last) return nullptr;
    const char* digits = found;
    while (digits > from && *(digits - 1) >= '0' && *(digits - 1) <= '9') --digits;
    // Needs at least one digit, with the comma and quote not before `from`. In `,"12":{` the
    // result points at the comma.
    if (digits < found && digits - from >= 2 && *(digits - 1) == '"' && *(digits - 2) == ',') return digits - 2;
    at = found + 1;
  }
  return nullptr;
}

}  // namespace qm::json
