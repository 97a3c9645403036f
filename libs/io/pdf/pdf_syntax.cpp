/*
 * Turns numbers, text and object bodies into the bytes that a PDF file holds. Both text functions
 * decode one character at a time, map it to a byte of their encoding and escape that byte, so
 * their output is plain ASCII. Object numbers come from the length of the offsets vector, so one
 * vector has to serve a whole file.
 */
#include "io/pdf/pdf_syntax.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "base/text.h"

namespace qm {

std::string pdf_number(double value) {
  if (!std::isfinite(value)) return "0";
  // to_chars rounds the exact binary value to the nearest, ties to even, as the format requires.
  char buffer[400];
  // The largest double has 309 digits before the point, so the buffer holds any finite value with
  // its three decimals.
  const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, 3);
  std::string text(buffer, result.ptr);
  while (text.ends_with('0')) text.pop_back();
  // The point has stopped the loop from eating whole digits: 100 goes from "100.000" to "100." to
  // "100".
  if (text.ends_with('.')) text.pop_back();
  // -0.0001 rounds to "-0.000", which is stripped to "-0".
  if (text.empty() || text == "-0") return "0";
  return text;
}

void pdf_write_object(std::string& out, std::vector<std::uint64_t>& offsets, std::string_view body) {
  // Recorded before the header is written, so the offset points at the object's first byte and the
  // new size is its number.
  offsets.push_back(out.size());
  fmt::format_to(std::back_inserter(out), "{} 0 obj\n", offsets.size());
  out.append(body);
  out.append("\nendobj\n");
}

namespace {

enum class PdfEncoding { WinAnsi, PdfDoc };

/// The byte that stands for `c` beyond Latin-1 in each encoding; none where it has none.
std::optional<std::uint8_t> special_byte(char32_t c, PdfEncoding encoding) {
  struct Code {
    char32_t c;
    std::uint8_t win_ansi;
    std::uint8_t pdf_doc;
  };
  static constexpr Code codes[] = {
      {U'\u0152', 140, 150}, {U'\u0153', 156, 156}, {U'\u2013', 150, 133}, {U'\u2014', 151, 132}, {U'\u2018', 145, 143},
      {U'\u2019', 146, 144}, {U'\u201A', 130, 145}, {U'\u201C', 147, 141}, {U'\u201D', 148, 142}, {U'\u201E', 132, 140},
      {U'\u2022', 149, 128}, {U'\u2026', 133, 131}, {U'\u20AC', 128, 160}, {U'\u2192', '>', '>'}, {U'\u25B8', '>', '>'},
  };
  for (const Code& code : codes)
    if (code.c == c) return encoding == PdfEncoding::WinAnsi ? code.win_ansi : code.pdf_doc;
  return std::nullopt;
}

// Gives a byte for any character: one without a code, such as a line break, becomes "?".
std::uint8_t encoded_byte(char32_t c, PdfEncoding encoding) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<std::uint8_t>(c);
  // PDFDocEncoding has the euro sign at 160, so a no-break space there becomes a plain space.
  if (c == 0xA0 && encoding == PdfEncoding::PdfDoc) return ' ';
  if (c >= 0xA0 && c <= 0xFF) return static_cast<std::uint8_t>(c);
  return special_byte(c, encoding).value_or('?');
}

// Writes three octal digits so that a digit after the escape stays apart: byte 233 and then "1"
// give "\3511". Parentheses and backslashes pass unchanged, so callers deal with them first.
void append_escaped_byte(std::string& out, std::uint8_t byte) {
  if (byte >= 32 && byte <= 126)
    out.push_back(static_cast<char>(byte));
  else
    fmt::format_to(std::back_inserter(out), "\\{:03o}", byte);
}

}  // namespace

std::string pdf_content_text(std::string_view text, std::size_t max_chars) {
  std::string out;
  for (std::size_t count = 0; !text.empty() && count < max_chars; ++count) {
    const char32_t c = take_char(text);
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    append_escaped_byte(out, encoded_byte(c, PdfEncoding::WinAnsi));
  }
  return out;
}

std::string pdf_title_text(std::string_view title) {
  std::string out;
  while (!title.empty()) {
    const char32_t c = take_char(title);
    if (c == '(' || c == ')' || c == '\\') continue;
    append_escaped_byte(out, encoded_byte(c, PdfEncoding::PdfDoc));
  }
  return out;
}

}  // namespace qm
