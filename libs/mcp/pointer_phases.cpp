#include "mcp/pointer_phases.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"

namespace qm::mcp {
namespace {

using enum PointerKind;

constexpr Word<PointerKind> kSinglePhases[]{
    {Move, "move"},
    {Move, "hover"},
    {Down, "down"},
    {Down, "press"},
    {Up, "up"},
    {Up, "release"},
    {Drag, "drag"},
    {DoubleClick, "double_click"},
    {DoubleClick, "doubleclick"},
    {DoubleClick, "dblclick"},
    {TripleClick, "triple_click"},
    {TripleClick, "tripleclick"},
};

}  // namespace

Result<std::vector<PointerKind>> pointer_phases(std::string_view kind) {
  const std::string word = replace_all(ascii_lower(trim(kind)), "-", "_");
  if (word == kClick) return std::vector{Move, Down, Up};
  const auto* found = std::ranges::find(kSinglePhases, word, &Word<PointerKind>::text);
  if (found == std::end(kSinglePhases)) return fail(fmt::format("unknown pointer kind `{}`", first_chars(kind, 24)));
  return std::vector{found->value};
}

}  // namespace qm::mcp
