/*
 * Turns the embedded translation files into one table of rows sorted by key, built on the first
 * call of `translation_rows` and kept from then on. The parser reads line by line and remembers
 * which text an indented line would continue.
 */
#include "ui/translations/text_table.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/check.h"
#include "base/text.h"
#include "ui/embedded.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

std::vector<TranslationRow> read_embedded_texts() {
  std::vector<TranslationRow> all;
  for (const EmbeddedFile& file : ui_embedded_files()) {
    if (!file.path.starts_with("translations/texts/")) continue;
    auto rows = parse_translations(file.contents);
    if (!rows) throw InternalFault(fmt::format("{}: {}", file.path, rows.error()));
    std::ranges::move(*rows, std::back_inserter(all));
  }
  // Lookups by binary search need this order. Being stable, the sort leaves rows with equal keys
  // in the order they were read.
  std::ranges::stable_sort(all, {}, &TranslationRow::key);
  return all;
}

}  // namespace

Result<std::vector<TranslationRow>> parse_translations(std::string_view file) {
  std::vector<TranslationRow> rows;
  std::string* text = nullptr;
  std::size_t line_breaks = 0;
  for (const std::string_view line : split_lines(file)) {
    ++line_breaks;
    if (trim(line).empty() || line.starts_with('#')) continue;
    const auto language = line.size() >= 3 && line[2] == ':' ? language_from_code(line.substr(0, 2)) : std::nullopt;
    if (line.starts_with('[') && line.ends_with(']')) {
      rows.push_back({std::string(line.substr(1, line.size() - 2))});
      // Adding a row may move the others, which would leave this pointer dangling.
      text = nullptr;
    } else if (language && !rows.empty()) {
      text = &rows.back().texts[std::to_underlying(*language)];
      *text = trim(line.substr(3));
    } else if (text && line.starts_with("  ")) {
      // Counts the skipped lines too: one empty line in between gives two breaks. Empty lines
      // after the last line of a text are dropped.
      text->append(text->empty() ? 0 : line_breaks, '\n').append(line.substr(2));
    } else {
      return fail(fmt::format("cannot read the line {}", quoted_text(line)));
    }
    line_breaks = 0;
  }
  return rows;
}

std::span<const TranslationRow> translation_rows() {
  static const std::vector<TranslationRow> rows = read_embedded_texts();
  return rows;
}

}  // namespace qm::ui
