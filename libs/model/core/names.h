#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/core/model_error.h"

namespace qm {

// Limits count characters, not bytes. Control characters are U+0000 to U+001F and U+007F to U+009F.

/// The name of a tag, folder, material or definition: trimmed, 1 to 256 characters, none of them a control character.
ModelResult<std::string> validate_name(std::string_view text);

/// The error for an unusable name, which quotes no more than its start.
ModelError invalid_name_error(std::string_view text);

/// A one-line label: trimmed, without control characters, at most 64 characters; none when nothing is left.
std::optional<std::string> strip_control_chars(std::string_view text);

/// The same with at most 128 characters, for scenes and imported names.
std::optional<std::string> tidy_name(std::string_view text);

/// The first `limit` characters that are not control characters.
std::string keep_printable(std::string_view text, std::size_t limit);

/// The same, but line feeds stay.
std::string strip_control_chars_multiline(std::string_view text, std::size_t limit);

/// `word` as typed keywords are compared: trimmed, in lower case, with underscores for its blanks and hyphens.
std::string keyword_form(std::string_view word);

}  // namespace qm
