#include "ui/translations/tr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/text.h"
#include "ui/translations/text_table.h"

namespace qm::ui {
namespace {

thread_local UiLanguage current_language = UiLanguage::English;

/// A row found by a key that lay at `key`. Most keys are texts of the program, looked up from the same place in frame
/// after frame, so a row found once is found again by where its key lies, in any language.
struct FoundRow {
  const char* key = nullptr;
  const TranslationRow* row = nullptr;
};
constexpr std::size_t kFoundRows = 512;
thread_local std::array<FoundRow, kFoundRows> found_rows;

const TranslationRow* find_row(std::string_view key) {
  const auto place = std::bit_cast<std::uintptr_t>(key.data());
  FoundRow& found = found_rows[((place >> 3) ^ (place >> 12) ^ key.size()) % kFoundRows];
  // A key made at run time may lie where another one did: the row's own key says whether it is the same text.
  if (found.key == key.data() && found.row && found.row->key == key) return found.row;
  const auto rows = translation_rows();
  const auto row =
      std::ranges::lower_bound(rows, key, {}, [](const TranslationRow& r) { return std::string_view(r.key); });
  if (row == rows.end() || row->key != key) return nullptr;
  found = {key.data(), &*row};
  return &*row;
}

constexpr std::string_view kCodes[] = {"en", "nl", "fr"};
constexpr std::string_view kNames[] = {"English", "Nederlands", "Français"};

/// The text of a key that is made of an identifier, except in English, which the caller has already.
std::optional<std::string_view> foreign_text(std::string_view family, std::string_view name) {
  if (current_language == UiLanguage::English) return std::nullopt;
  return tr_in_language(current_language, std::string(family).append(name));
}

/// Whether `count` takes the first form: in French 0 and 1 do, in English and Dutch only 1.
bool takes_singular(std::uint64_t count) {
  return count == 1 || (count == 0 && current_language == UiLanguage::French);
}

/// Replaces each "{name|one|other}" by the form that goes with `count`.
std::string choose_forms(std::string text, std::string_view name, std::uint64_t count) {
  const std::string opening = "{" + std::string(name) + "|";
  for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
    const std::size_t bar = text.find('|', at + opening.size());
    const std::size_t end = text.find('}', at + opening.size());
    if (bar == std::string::npos || end == std::string::npos || bar > end) break;
    const std::size_t first = at + opening.size();
    const std::string form =
        takes_singular(count) ? text.substr(first, bar - first) : text.substr(bar + 1, end - bar - 1);
    text.replace(at, end + 1 - at, form);
    at += form.size();
  }
  return text;
}

}  // namespace

std::string_view language_code(UiLanguage language) { return kCodes[std::to_underlying(language)]; }
std::string_view language_name(UiLanguage language) { return kNames[std::to_underlying(language)]; }

std::optional<UiLanguage> language_from_code(std::string_view code) {
  code = trim(code);
  const std::string_view head(code.begin(), std::ranges::find_if_not(code, is_ascii_letter));
  for (const UiLanguage language : kUiLanguages) {
    if (equal_ignoring_ascii_case(head, language_code(language))) return language;
  }
  return std::nullopt;
}

UiLanguage ui_language_from_env() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
    const char* value = std::getenv(variable);
    const std::string_view locale = trim(value ? value : "");
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
      return language_from_code(locale).value_or(UiLanguage::English);
    }
  }
  return UiLanguage::English;
}

UiLanguage ui_language() { return current_language; }
void set_ui_language(UiLanguage language) { current_language = language; }

std::optional<std::string_view> tr_in_language(UiLanguage language, std::string_view key) {
  const TranslationRow* row = find_row(key);
  if (!row) return std::nullopt;
  const std::string& text = row->texts[std::to_underlying(language)];
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string_view> tr_opt(std::string_view key) {
  const TranslationRow* row = find_row(key);
  if (!row) return std::nullopt;
  const std::string& text = row->texts[std::to_underlying(current_language)];
  const std::string& english = row->texts[std::to_underlying(UiLanguage::English)];
  if (!text.empty()) return text;
  if (!english.empty()) return english;
  return std::nullopt;
}

std::string_view tr(std::string_view key) { return tr_opt(key).value_or(key); }

std::string tr_args(std::string_view key, std::initializer_list<TextArgument> arguments) {
  std::string text(tr(key));
  for (const auto& [name, value, count] : arguments) {
    if (count) text = choose_forms(std::move(text), name, *count);
    text = replace_all(text, "{" + std::string(name) + "}", value);
  }
  return text;
}

std::string tr_label(std::string_view command_id, std::string_view english) {
  std::string label(foreign_text("cmd.", command_id).value_or(english));
  if (english.ends_with("…") && !label.ends_with("…")) label += "…";
  return label;
}

std::string_view tr_menu(std::string_view english) { return foreign_text("menu.", english).value_or(english); }

}  // namespace qm::ui
