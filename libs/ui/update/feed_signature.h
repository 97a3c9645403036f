#pragma once

#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "ui/update/feed.h"

namespace qm::ui::update {

/// Bytes in an Ed25519 public key and in a signature.
inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;

/// The bytes of a key or signature text: "#" comment lines and empty lines, then standard Base64 on one or more lines.
/// None when the text is longer than 4,096 bytes or the Base64 is not strictly formed.
std::optional<Bytes> decode_key_text(std::string_view text);

/// Verifies `signature_text` over the exact bytes of `body` with `key`, refusing small-order points, and only then
/// reads the feed.
Result<Feed, FeedError> read_release_feed(std::string_view body, std::string_view signature_text,
                                          const std::optional<Bytes>& key);

}  // namespace qm::ui::update
