#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace qm::ui {

/// One key with its texts, in the order of `UiLanguage`. A missing text is empty.
struct TranslationRow {
  std::string key;
  std::array<std::string, 3> texts;
};

/// Reads a file of texts. Each key stands in brackets above its three texts:
///
///     # A remark.
///     [dialog.save_changes_text]
///     en: “{name}” has unsaved changes.
///     fr: « {name} » a des modifications non enregistrées.
///     nl: “{name}” heeft niet-opgeslagen wijzigingen.
///
/// A text goes on in the lines below it that are indented by two spaces; its line breaks and empty lines are kept.
Result<std::vector<TranslationRow>> parse_translations(std::string_view file);

/// The rows of all files in `texts/`, sorted by key.
std::span<const TranslationRow> translation_rows();

}  // namespace qm::ui
