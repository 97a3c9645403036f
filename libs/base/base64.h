#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace qm {

/// The longest Base64 text that is decoded; it keeps the result near 64 MiB.
inline constexpr std::size_t kMaxBase64Length = 89'478'492;

/// Decodes the standard or the URL-safe alphabet, alone or as a "data:" URI, passing over white space and padding.
/// None when another character occurs or the text is too long.
std::optional<Bytes> base64_decode(std::string_view text, std::size_t max_length = kMaxBase64Length);

/// The standard alphabet, with padding.
std::string base64_encode(ByteView bytes);

}  // namespace qm
