/*
 * Turns numbers, strings and keys into JSON text at the end of the buffer. The buffer is usually
 * longer than the text, so `size_` alone tells where the text ends, until `take` cuts off the
 * rest. Callers announce each element or key before its value, which is where commas and new lines
 * come from.
 */
#include "json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"

namespace qm::json {
namespace {

// Both 18446744073709551615 and -9223372036854775808 take 20 characters.
constexpr std::size_t kLongestInteger = 20;

// Without the cast, bytes above 127 would be negative where char is signed, and would count as
// control characters.
bool needs_escape(char byte) { return byte == '"' || byte == '\\' || static_cast<unsigned char>(byte) < ' '; }

}  // namespace

template <class Integer>
void Writer::decimal(Integer value) {
  char* const start = room(kLongestInteger);
  size_ += static_cast<std::size_t>(std::to_chars(start, start + kLongestInteger, value).ptr - start);
}

template <class Floating>
void Writer::shortest(Floating value) {
  if (!std::isfinite(value)) {
    lost_a_number_ = true;
    return null();
  }
  // Most numbers of a model are small and whole, and those need no search for digits.
  if (const Floating size = std::abs(value); size < 1e6 && static_cast<Floating>(static_cast<int>(size)) == size) {
    // The digits come from the absolute value, so the sign is written apart. `signbit` also sees
    // the sign of -0.0, which a comparison with zero would miss.
    if (std::signbit(value)) append('-');
    decimal(static_cast<unsigned>(size));
    return append(".0");
  }
  number_.clear();
  append_float_text(number_, value);
  append(number_);
}

void Writer::integer(std::uint64_t value) { decimal(value); }

void Writer::integer(std::int64_t value) { decimal(value); }

void Writer::floating(double value) { shortest(value); }

void Writer::floating(float value) { shortest(value); }

void Writer::string(std::string_view text) {
  if (!is_valid_utf8(text)) return string(lossy_utf8(text));
  append('"');
  // Copies each run of plain bytes whole: a"b goes out as a, then \", then b.
  while (true) {
    const auto special = std::ranges::find_if(text, needs_escape);
    append({text.begin(), special});
    if (special == text.end()) break;
    escape(*special);
    text = {special + 1, text.end()};
  }
  append('"');
}

void Writer::escape(char byte) {
  switch (byte) {
    case '"': return append("\\\"");
    case '\\': return append("\\\\");
    case '\b': return append("\\b");
    case '\f': return append("\\f");
    case '\n': return append("\\n");
    case '\r': return append("\\r");
    case '\t': return append("\\t");
    default: return append(fmt::format("\\u{:04x}", int{byte}));
  }
}

void Writer::key(std::string_view text) {
  separate();
  string(text);
  colon();
}

void Writer::numeric_key(std::uint64_t number) {
  separate();
  append('"');
  decimal(number);
  append('"');
  colon();
}

std::string Writer::take() && {
  buffer_.resize(size_);
  return std::move(buffer_);
}

void Writer::grow(std::size_t count) {
  constexpr std::size_t kSmallestBuffer = 128;
  // Doubling keeps the number of moves low; a piece larger than that gets exactly the room it
  // needs.
  const std::size_t wanted = std::max({size_ + count, 2 * buffer_.size(), kSmallestBuffer});
  buffer_.resize_and_overwrite(wanted, [&](char*, std::size_t) { return wanted; });
}

void Writer::new_line() {
  append('\n');
  // `close` lowers `depth_` first, so a closing bracket lines up with the line that opened it.
  for (std::size_t level = 0; level < depth_; ++level) append("  ");
}

}  // namespace qm::json
