/*
 * Converts drawing text and names between UTF-8 and code page 1252 through one table, read
 * forwards to decode a byte and searched backwards to encode a character. Whole texts are decoded
 * in one pass. Names also carry \U+XXXX escapes, which one function resolves and another writes,
 * both using surrogate pairs above U+FFFF.
 */
#include "io/dxf/code_page.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "base/text.h"

namespace qm {
namespace {

/// The characters of bytes 0x80 to 0x9F; the five unassigned bytes stand for themselves.
constexpr std::array<char16_t, 32> kHighControls{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t from_code_page(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

// Empty for a character the code page lacks. U+0080 is one, since byte 0x80 means U+20AC, so a
// name gets it as \U+0080.
std::optional<unsigned char> to_code_page(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

/// The four digits of a \U+XXXX.
std::optional<char32_t> hex_char(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char d : digits) {
    const int digit = d >= '0' && d <= '9'   ? d - '0'
                      : d >= 'A' && d <= 'F' ? d - 'A' + 10
                      : d >= 'a' && d <= 'f' ? d - 'a' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

std::string dxf_text_as_utf8(std::string_view bytes) {
  // This test must come first: bytes C3 A9 stay one character, é, where the code page would read
  // two.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) < 0x80) {
      text += byte;
    } else {
      append_char(text, from_code_page(static_cast<unsigned char>(byte)));
    }
  }
  return text;
}

std::string dxf_unescape_name(std::string_view name) {
  if (name.find("\\U+") == std::string_view::npos) return std::string(name);
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto escaped = [&](std::size_t at) -> std::optional<char32_t> {
      // `substr` throws past the end, but `at` is never beyond it: the second call follows a
      // complete seven-byte escape at `i`.
      if (name.substr(at, 3) != "\\U+" || at + 7 > name.size()) return std::nullopt;
      return hex_char(name.substr(at + 3, 4));
    };
    const std::optional<char32_t> c = escaped(i);
    if (c && *c >= 0xD800 && *c < 0xDC00) {
      const std::optional<char32_t> low = escaped(i + 7);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        // \U+D83D\U+DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        append_char(out, 0x10000 + ((*c - 0xD800) << 10) + (*low - 0xDC00));
        i += 14;
        continue;
      }
    } else if (c && *c != 0 && (*c < 0xDC00 || *c > 0xDFFF)) {
      append_char(out, *c);
      i += 7;
      continue;
    }
    // Whatever is no usable escape stays as written: bad digits, \U+0000 or a lone surrogate. Only
    // one byte is passed over, so an escape right after a lone surrogate is still decoded.
    out += name[i++];
  }
  return out;
}

std::string dxf_code_page_name(std::string_view name) {
  std::string out;
  while (!name.empty()) {
    // Takes the character off the front of `name`, which is what ends the loop.
    const char32_t c = take_char(name);
    if (const auto byte = to_code_page(c)) {
      out += static_cast<char>(*byte);
    } else if (c <= 0xFFFF) {
      out += fmt::format("\\U+{:04X}", static_cast<std::uint32_t>(c));
    } else {
      // Four hex digits cannot hold it: the pair of surrogates that stands for it in UTF-16.
      const std::uint32_t v = static_cast<std::uint32_t>(c) - 0x10000;
      out += fmt::format("\\U+{:04X}\\U+{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

}  // namespace qm
