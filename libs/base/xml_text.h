#pragma once

#include <string>
#include <string_view>

// Text written into XML documents.
namespace qm {

/// Whether an XML 1.0 document may hold the character.
bool is_xml_char(char32_t c);

/// What besides & < > a writer turns into entities or leaves out.
enum class XmlText {
  /// The text of an element: quotes stay as they are.
  Content,
  /// A value that may stand in an attribute: " and ' as entities too.
  Quoted,
  /// As `Quoted`, and without control characters, tab, line feed and carriage return among them.
  QuotedWithoutControls,
};

/// Appends `text` with & < > as entities, a broken UTF-8 sequence as U+FFFD, and without the characters that XML 1.0
/// cannot hold; `kind` says what else is done.
void append_xml_escaped(std::string& out, std::string_view text, XmlText kind);

}  // namespace qm
