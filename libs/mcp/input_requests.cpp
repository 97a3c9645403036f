/*
 * Turns the pointer and key parameters of a request into engine values, or into an error text for
 * the caller. A click is spread into its events here, so that a backend only has to send what it
 * gets, in order.
 */
#include "mcp/input_requests.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/params.h"

namespace qm::mcp {
namespace {

constexpr double kFarthestPixel = 1e6;
constexpr std::size_t kMaxKeyNameChars = 32;

}  // namespace

Result<std::vector<PointerKind>> pointer_phases(std::string_view kind) {
  // Spelling is levelled before the lookup: ` Double-Click` becomes `double_click`.
  const std::string word = replace_all(ascii_lower(trim(kind)), "-", "_");
  if (word == kClick) return std::vector{PointerKind::Move, PointerKind::Down, PointerKind::Up};
  const auto phase = parse_word<PointerKind>(word);
  if (!phase) return fail(fmt::format("unknown pointer kind `{}`", first_chars(kind, 24)));
  return std::vector{*phase};
}

Result<double> pointer_coordinate(const Json& params, std::string_view key) {
  const auto pixel = param_number(params, key);
  if (!pixel || !std::isfinite(*pixel)) return fail(fmt::format("`{}` must be a finite number (pixels)", key));
  // Distant values are pulled in, not refused: 5e6 becomes 1e6. The finite check has to come
  // first, as NaN would pass through the clamp.
  return std::clamp(*pixel, -kFarthestPixel, kFarthestPixel);
}

Result<PointerButton> pointer_button(const Json& params) {
  const std::string word = ascii_lower(param_text(params, "button").value_or("left"));
  return ok_or(parse_word<PointerButton>(word), fmt::format("unknown button `{}`", first_chars(word, 16)));
}

Result<std::string> key_name(const Json& params) {
  std::string key = QM_TRY(required_text(params, "key"));
  // Only the length is checked, so an unknown name gets through to the tool.
  if (key.empty() || char_count(key) > kMaxKeyNameChars) {
    return fail("`key` must be a key name (Escape, Enter, Delete, ArrowUp, Shift, Ctrl, l, …)");
  }
  return key;
}

}  // namespace qm::mcp
