/*
 * Normalises a pointer word and expands "click" into move, down and up; other known words give one
 * event.
 */
#include "mcp/pointer_phases.h"

#include <fmt/format.h>

#include "base/text.h"

namespace qm::mcp {

Result<std::vector<PointerKind>> pointer_phases(std::string_view kind) {
  const std::string word = replace_all(ascii_lower(trim(kind)), "-", "_");
  if (word == kClick) return std::vector{PointerKind::Move, PointerKind::Down, PointerKind::Up};
  const auto phase = parse_word<PointerKind>(word);
  // Quotes the caller's own spelling, not the normalised word.
  if (!phase) return fail(fmt::format("unknown pointer kind `{}`", first_chars(kind, 24)));
  return std::vector{*phase};
}

}  // namespace qm::mcp
