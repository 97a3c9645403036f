/*
 * Checks or cleans text meant as names, labels and keywords. validate_name refuses bad text with
 * an error, while the cleaning functions drop what does not fit and share first_kept, which walks
 * the text one character at a time.
 */
#include "model/core/names.h"

#include <algorithm>

#include "base/text.h"

namespace qm {
namespace {

constexpr std::size_t kMaxNameChars = 256;
constexpr std::size_t kQuotedChars = 64;
constexpr std::size_t kMaxLabelChars = 64;
constexpr std::size_t kMaxTidyChars = 128;

// Dropped characters do not use up the limit: with a limit of 2, "a", a control character and "b"
// still give "ab" if `keep` refuses the control character.
std::string first_kept(std::string_view text, std::size_t limit, bool (*keep)(char32_t)) {
  std::string kept;
  while (!text.empty() && limit > 0) {
    const char32_t c = take_char(text);
    if (!keep(c)) continue;
    append_char(kept, c);
    --limit;
  }
  return kept;
}

std::optional<std::string> clean_line(std::string_view text, std::size_t limit) {
  const std::string printable = keep_printable(trim(text), limit);
  // Trims again, since a dropped control character or the cut at the limit can leave a blank at an
  // end.
  const std::string_view line = trim(printable);
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

}  // namespace

ModelResult<std::string> validate_name(std::string_view text) {
  const std::string_view name = trim(text);
  if (name.empty() || char_count(name) > kMaxNameChars || has_controls(name)) return fail(invalid_name_error(name));
  return std::string(name);
}

ModelError invalid_name_error(std::string_view text) {
  return ModelError::invalid_name(first_chars(text, kQuotedChars));
}

std::optional<std::string> strip_control_chars(std::string_view text) { return clean_line(text, kMaxLabelChars); }

std::optional<std::string> tidy_name(std::string_view text) { return clean_line(text, kMaxTidyChars); }

std::string keep_printable(std::string_view text, std::size_t limit) {
  return first_kept(text, limit, [](char32_t c) { return !is_control(c); });
}

std::string strip_control_chars_multiline(std::string_view text, std::size_t limit) {
  return first_kept(text, limit, [](char32_t c) { return c == '\n' || !is_control(c); });
}

std::string keyword_form(std::string_view word) {
  // Trimming comes before the replacement, or outer blanks would become underscores: " Push-Pull "
  // gives "push_pull".
  std::string form = ascii_lower(trim(word));
  std::ranges::replace_if(
      form, [](char c) { return c == ' ' || c == '-'; }, '_');
  return form;
}

}  // namespace qm
