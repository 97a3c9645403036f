/*
 * Reads quoted strings, returning a view straight into the text when there are no escapes and one
 * into `decoded_` otherwise. `string` alternates between plain runs and escapes until the closing
 * quote, then checks the whole result as UTF-8.
 */
#include <charconv>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "json/reader.h"

namespace qm::json {
namespace {

constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";

constexpr bool is_leading_surrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
constexpr bool is_trailing_surrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

std::string_view Reader::string(std::string_view expected) {
  if (next_byte() != '"') {
    fail_type(expected);
    return {};
  }
  ++next_;
  std::string_view text = scan_plain_run();
  // `failed` is asked first because after an error the cursor is at the end, where no byte may be
  // read.
  if (!failed() && *next_ == '\\') {
    decoded_ = text;
    while (!failed() && *next_ == '\\') {
      scan_escape();
      decoded_ += scan_plain_run();
    }
    text = decoded_;
  }
  if (failed()) return {};
  ++next_;
  if (is_valid_utf8(text)) return text;
  fail(kInvalidCodePoint);
  return {};
}

std::string_view Reader::scan_plain_run() {
  const char* const start = next_;
  const char* byte = start;
  while (byte != end_ && *byte != '"' && *byte != '\\' && static_cast<unsigned char>(*byte) >= ' ') ++byte;
  next_ = byte;
  if (byte == end_) {
    fail(kEndInString);
  } else if (*byte != '"' && *byte != '\\') {
    fail_ahead("control character (\\u0000-\\u001F) found while parsing a string");
  }
  return {start, byte};
}

void Reader::scan_escape() {
  constexpr std::string_view kLetters = "\"\\/bfnrt";
  constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
  if (++next_ == end_) return fail(kEndInString);
  const char letter = *next_++;
  // On an error the code point is 0 and is still appended, but `string` then returns an empty
  // view.
  if (letter == 'u') return append_char(decoded_, scan_code_point());
  const std::size_t index = kLetters.find(letter);
  if (index == std::string_view::npos) return fail("invalid escape");
  // The two tables run in parallel: `n` has index 5 in the first, and index 5 of the second is the
  // line feed.
  decoded_ += kMeanings[index];
}

char32_t Reader::scan_code_point() {
  const char32_t first = scan_hex();
  if (is_trailing_surrogate(first)) {
    fail(kInvalidCodePoint);
    return 0;
  }
  if (!is_leading_surrogate(first)) return first;
  if (std::string_view(next_, end_).starts_with("\\u")) {
    next_ += 2;
    const char32_t second = scan_hex();
    if (is_trailing_surrogate(second)) return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }
  fail(next_ == end_ ? kEndInString : "lone leading surrogate in hex escape");
  return 0;
}

char32_t Reader::scan_hex() {
  const std::string_view digits = std::string_view(next_, end_).substr(0, 4);
  std::uint32_t unit = 0;
  next_ = std::from_chars(digits.data(), digits.data() + digits.size(), unit, 16).ptr;
  // Exactly four hex digits are needed: `00g1` stops after two and fails.
  if (next_ - digits.data() == 4) return unit;
  fail_ahead(next_ == end_ ? kEndInString : "unexpected end of hex escape");
  return 0;
}

}  // namespace qm::json
