/*
 * Decodes the text form of keys and signatures, and passes a feed body to its parser only after
 * its Ed25519 signature verifies. The signature text goes through decode_key_text, which drops
 * comments and whitespace and leaves the rest to strict_base64. No state is kept between calls,
 * and a failure comes back as an empty optional or a FeedError.
 */
#include "ui/update/feed_signature.h"

#include <array>
#include <string>

#include <sodium.h>

#include "base/text.h"

namespace qm::ui::update {
namespace {

constexpr std::size_t kMaxKeyTextBytes = 4096;

std::optional<int> base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return std::nullopt;
}

/// Standard Base64 with its padding, and nothing else.
std::optional<Bytes> strict_base64(std::string_view text) {
  // Empty text passes and decodes to zero bytes, so callers must check the size of what they get.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  const std::string_view digits = text.substr(0, text.size() - padding);
  Bytes bytes;
  bytes.reserve(digits.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : digits) {
    const auto value = base64_value(c);
    if (!value) return std::nullopt;
    // Bits already written out stay above the low `count` bits and fall off the top harmlessly.
    // "TQ==" gives 19, then 19 * 64 + 16 = 1232 with count 12; shifting right by 4 yields the byte
    // 77.
    bits = (bits << 6) | static_cast<std::uint32_t>(*value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace

std::optional<Bytes> decode_key_text(std::string_view text) {
  if (text.size() > kMaxKeyTextBytes) return std::nullopt;
  std::string joined;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim(line);
    if (!line.empty() && !line.starts_with('#')) joined += line;
    // On the last line `end` is the text's size, so this steps past it and ends the loop.
    start = end + 1;
  }
  std::erase_if(joined, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; });
  return strict_base64(joined);
}

Result<Feed, FeedError> read_release_feed(std::string_view body, std::string_view signature_text,
                                          const std::optional<Bytes>& key) {
  // Tested first, so a missing key is reported as such whatever the body holds.
  if (!key || key->size() != kKeyBytes) return fail(FeedError{FeedNoKey{}});
  if (body.size() > kMaxFeedBytes) return fail(FeedError{FeedTooLarge{}});
  const auto signature = decode_key_text(signature_text);
  if (!signature || signature->size() != kSignatureBytes) return fail(FeedError{FeedBadSignature{}});
  // The strict check: libsodium refuses a small-order R or key besides the standard equation.
  if (sodium_init() < 0 ||
      crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                                  key->data()) != 0) {
    return fail(FeedError{FeedBadSignature{}});
  }
  return check_release_feed(body);
}

}  // namespace qm::ui::update
