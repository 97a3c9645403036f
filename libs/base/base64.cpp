/*
 * Converts between bytes and Base64 text through one alphabet: encoding indexes it directly,
 * decoding uses a 256-entry table built from it at compile time, so the two directions cannot
 * drift apart.
 */
#include "base/base64.h"

#include <algorithm>
#include <array>

namespace qm {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kInvalid = -1;
constexpr std::int8_t kSkipped = -2;

constexpr auto kValues = [] {
  std::array<std::int8_t, 256> values;
  values.fill(kInvalid);
  for (std::int8_t i = 0; i < 64; ++i) values[kAlphabet[i]] = i;
  values['-'] = values['+'];
  values['_'] = values['/'];
  for (const char c : {'\t', '\n', '\r', ' ', '='}) values[c] = kSkipped;
  return values;
}();

std::string_view without_data_uri_head(std::string_view text) {
  constexpr std::string_view kMark = "base64,";
  // A "data:" text without the mark stays whole, and its colon then makes decoding fail.
  const size_t mark = text.starts_with("data:") ? text.find(kMark) : text.npos;
  return mark == text.npos ? text : text.substr(mark + kMark.size());
}

}  // namespace

std::optional<Bytes> base64_decode(std::string_view text, std::size_t max_length) {
  text = without_data_uri_head(text);
  // The limit counts white space and padding, but not the head cut off above.
  if (text.size() > max_length) return std::nullopt;
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t pending = 0;
  int pending_bits = 0;
  for (const unsigned char c : text) {
    const std::int8_t value = kValues[c];
    if (value == kInvalid) return std::nullopt;
    if (value == kSkipped) continue;
    pending = pending << 6 | value;
    pending_bits += 6;
    // At most 7 bits stay pending, so older bits may fall off the top of `pending`. Bits left at
    // the end are dropped: "TQ" gives 12 bits, thus the byte 0x4D and four unused bits.
    if (pending_bits >= 8) {
      pending_bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(pending >> pending_bits));
    }
  }
  return bytes;
}

std::string base64_encode(ByteView bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (size_t i = 0; i < count; ++i) group |= bytes[at + i] << (16 - 8 * i);
    // `count` bytes fill `count` + 1 characters: the single byte 0x4D gives "TQ==".
    for (size_t i = 0; i < 4; ++i) text += i <= count ? kAlphabet[group >> (18 - 6 * i) & 63] : '=';
  }
  return text;
}

}  // namespace qm
