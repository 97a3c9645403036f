#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The small pieces of PDF syntax that the writer is built from.
namespace qm {

/// Points in a millimetre.
inline constexpr double kPdfPointsPerMm = 72.0 / 25.4;

/// A number as a content stream writes it: three decimals at most, no trailing zeros, "0" for anything not finite.
std::string pdf_number(double value);

/// Appends object number `offsets.size() + 1` holding `body` to `out`, recording its byte offset in `offsets`.
void pdf_write_object(std::string& out, std::vector<std::uint64_t>& offsets, std::string_view body);

/// `text` inside a literal string of a content stream, in WinAnsiEncoding, with parentheses and backslashes escaped
/// and every byte outside printable ASCII written as an octal escape. Only the first `max_chars` characters are kept.
std::string pdf_content_text(std::string_view text, std::size_t max_chars);

/// `title` inside the literal string of the document information, in PDFDocEncoding: parentheses and backslashes are
/// dropped and every byte outside printable ASCII written as an octal escape.
std::string pdf_title_text(std::string_view title);

}  // namespace qm
