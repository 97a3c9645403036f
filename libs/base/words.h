#pragma once

#include <optional>
#include <string_view>

#include "base/check.h"

namespace qm {

/// The word by which files and commands name one case of an enumeration.
template <class Enum>
struct Word {
  Enum value;
  std::string_view text;
};

/// Specialised beside each enumeration that has words:
///
///     template <>
///     struct Words<Projection> {
///       static constexpr Word<Projection> table[]{{Projection::Perspective, "perspective"}, ...};
///     };
template <class Enum>
struct Words;

template <class Enum>
concept HasWords = requires {
  Words<Enum>::table;
};

template <HasWords Enum>
constexpr std::string_view word_of(Enum value) {
  for (const auto& word : Words<Enum>::table) {
    if (word.value == value) return word.text;
  }
  QM_UNREACHABLE();
}

/// The case whose word is exactly `text`.
template <HasWords Enum>
constexpr std::optional<Enum> parse_word(std::string_view text) {
  for (const auto& word : Words<Enum>::table) {
    if (word.text == text) return word.value;
  }
  return std::nullopt;
}

}  // namespace qm
