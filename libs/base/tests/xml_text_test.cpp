/*
 * Checks what `append_xml_escaped` writes for each `XmlText` kind, from one table of inputs with
 * three expected outputs. A second test moves a mark through a long plain run, since plain
 * characters are copied a run at a time.
 */
#include "base/xml_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

std::string escaped(std::string_view text, XmlText kind) {
  std::string out = "<";
  append_xml_escaped(out, text, kind);
  return out;
}

TEST(XmlText, EachKindKeepsOnlyWhatADocumentCanHold) {
  struct Case {
    std::string_view text, content, quoted, without_controls;
  };
  // In the second row 01 and 1F go for every kind, as XML 1.0 cannot hold them; 7F and U+0085 are
  // allowed there and go only without controls.
  const Case cases[]{
      {"a&'<b>\"c", "a&amp;'&lt;b&gt;\"c", "a&amp;&apos;&lt;b&gt;&quot;c", "a&amp;&apos;&lt;b&gt;&quot;c"},
      {"\t\n\r\x01\x1F\x7F\u0085é", "\t\n\r\x7F\u0085é", "\t\n\r\x7F\u0085é", "é"},
      // A broken sequence becomes U+FFFD; U+FFFE and U+FFFF go; a surrogate's bytes are three broken ones.
      {"\xFF"
       "e\uFFFE\uFFFF\U0001F333\xED\xA0\x80",
       "\uFFFDe\U0001F333\uFFFD\uFFFD\uFFFD", "\uFFFDe\U0001F333\uFFFD\uFFFD\uFFFD",
       "\uFFFDe\U0001F333\uFFFD\uFFFD\uFFFD"},
      {"", "", "", ""}};
  for (const Case& c : cases) {
    // What is already written stays.
    EXPECT_EQ(escaped(c.text, XmlText::Content), "<" + std::string(c.content)) << c.text;
    EXPECT_EQ(escaped(c.text, XmlText::Quoted), "<" + std::string(c.quoted)) << c.text;
    EXPECT_EQ(escaped(c.text, XmlText::QuotedWithoutControls), "<" + std::string(c.without_controls)) << c.text;
  }
}

TEST(XmlText, AMarkAnywhereInALongPlainRunIsEscaped) {
  const std::string plain(20, 'a');
  for (std::size_t at = 0; at <= plain.size(); ++at) {
    // Two characters that are not plain stand side by side, so an empty run between them is
    // covered as well; the second leaves nothing behind.
    const std::string text = plain.substr(0, at) + "&\x02" + plain.substr(at);
    EXPECT_EQ(escaped(text, XmlText::Content), "<" + plain.substr(0, at) + "&amp;" + plain.substr(at)) << at;
  }
}

}  // namespace
}  // namespace qm
