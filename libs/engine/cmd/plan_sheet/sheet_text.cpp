/*
 * Fits text to a width in millimetres, either by cutting it to one line with an ellipsis or by
 * breaking it between words, and writes numbers with the decimal mark of the sheet's language.
 * Both ways of fitting measure the whole candidate again after each change, so the two limits
 * below also bound the number of measurements.
 */
#include "engine/cmd/plan_sheet/sheet_text.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "io/pdf/helvetica_metrics.h"

namespace qm {
namespace {

constexpr std::size_t kMaxFittedChars = 200;
constexpr std::size_t kMaxWrappedWords = 500;
constexpr std::string_view kEllipsis = "…";

bool fits(std::string_view text, bool bold, double max_mm, double size_points) {
  return text_width_mm(text, bold, size_points).mm <= max_mm;
}

}  // namespace

std::string fit_text(std::string_view text, bool bold, double max_mm, double size_points) {
  if (fits(text, bold, max_mm, size_points)) return std::string(text);
  std::string_view kept = first_chars(text, kMaxFittedChars);
  while (!kept.empty()) {
    std::string candidate(trim_end(kept));
    candidate += kEllipsis;
    if (fits(candidate, bold, max_mm, size_points)) return candidate;
    // Drop the last character, whole.
    std::size_t start = kept.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(kept[start]) & 0xC0) == 0x80) --start;
    // The loop above stepped back over UTF-8 continuation bytes (10xxxxxx): for "é", stored as C3
    // A9, `start` lands on C3 and both bytes go.
    kept.remove_suffix(kept.size() - start);
  }
  return std::string(kEllipsis);
}

std::vector<std::string> wrap_text(std::string_view text, bool bold, double max_mm, double size_points) {
  std::vector<std::string_view> words = split_words(text);
  if (words.size() > kMaxWrappedWords) words.resize(kMaxWrappedWords);
  std::vector<std::string> lines;
  std::string line;
  for (const std::string_view word : words) {
    if (line.empty()) {
      line = word;
      continue;
    }
    std::string longer = line + ' ';
    longer += word;
    if (fits(longer, bold, max_mm, size_points)) {
      line = std::move(longer);
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  // The last line is still open when the words run out. A text without words gives no lines at
  // all.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string format_one_decimal(double value, SheetLanguage language) {
  std::string text = fmt::format("{:.1f}", value);
  // fmt writes "." here whatever the process locale is, so there is one known character to
  // replace.
  if (language != SheetLanguage::En) std::ranges::replace(text, '.', ',');
  return text;
}

std::string format_area(double square_metres, SheetLanguage language) {
  return format_one_decimal(square_metres, language) + " m²";
}

}  // namespace qm
