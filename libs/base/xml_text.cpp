#include "base/xml_text.h"

#include <algorithm>

#include "base/text.h"

namespace qm {

bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void append_xml_escaped(std::string& out, std::string_view text, XmlText kind) {
  const bool quotes = kind != XmlText::Content;
  const bool controls = kind != XmlText::QuotedWithoutControls;
  const auto plain = [quotes](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '&' && c != '<' && c != '>' && !(quotes && (c == '"' || c == '\''));
  };
  while (!text.empty()) {
    // Numbers and names are mostly plain: they go in a run at a time.
    const auto run = static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), plain) - text.begin());
    out.append(text.substr(0, run));
    text.remove_prefix(run);
    if (text.empty()) break;
    // Re-encoding turns a broken sequence into U+FFFD: its bytes as they stand would leave the file unreadable.
    switch (const char32_t c = take_char(text)) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Reached only when quotes are escaped: otherwise they are plain.
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (is_xml_char(c) && (controls || !is_control(c))) append_char(out, c);
    }
  }
}

}  // namespace qm
