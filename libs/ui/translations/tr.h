#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The texts are in `texts/`, a file for each area of the window; `text_table.h` gives their form.

namespace qm::ui {

enum class UiLanguage : std::uint8_t { English, Dutch, French };

inline constexpr UiLanguage kUiLanguages[] = {UiLanguage::English, UiLanguage::Dutch, UiLanguage::French};

/// "en", "nl" or "fr".
std::string_view language_code(UiLanguage language);
/// The language's name in itself.
std::string_view language_name(UiLanguage language);
/// The language of a code or a locale name ("fr", "nl_BE.UTF-8"), in any case.
std::optional<UiLanguage> language_from_code(std::string_view code);
/// The language of the first of `LC_ALL`, `LC_MESSAGES`, `LANG` and `LANGUAGE` that names a locale; else English.
UiLanguage ui_language_from_env();

/// The language of this thread's lookups; English until it is set.
UiLanguage ui_language();
void set_ui_language(UiLanguage language);

/// The text of `key` in the current language, else in English, else the key itself.
std::string_view tr(std::string_view key);
/// The same, but none for an unknown key.
std::optional<std::string_view> tr_opt(std::string_view key);
std::optional<std::string_view> tr_in_language(UiLanguage language, std::string_view key);

/// The value for the placeholder `{name}`. A number also chooses between the forms of `{name|one|other}`.
struct TextArgument {
  TextArgument(std::string_view name, std::string_view value) : name(name), value(value) {}
  TextArgument(std::string_view name, std::integral auto value) : name(name), value(std::to_string(value)) {
    if (std::cmp_greater_equal(value, 0)) count = static_cast<std::uint64_t>(value);
  }

  std::string_view name;
  std::string value;
  std::optional<std::uint64_t> count;
};

/// `tr` with its placeholders filled in, one argument after the other: `tr_args(key, {{"name", name}, {"n", 3}})`.
/// In "{n} {n|face|faces}" the second is the word that goes with the number in the current language.
std::string tr_args(std::string_view key, std::initializer_list<TextArgument> arguments);

/// A command's label. `english` is its own, and a translation keeps its closing "…".
std::string tr_label(std::string_view command_id, std::string_view english);

/// The title of a menu, or a fixed text in one, from its English form.
std::string_view tr_menu(std::string_view english);

}  // namespace qm::ui
