/*
 * Checks the XML tree parser, the label helpers and the percent coding against small literal
 * inputs and a few very large ones. XML texts go through parse or error_of; the latter reduces a
 * result to its message, with an empty string for success, so one comparison covers acceptance and
 * refusal. A tree can point into the text it was made from, so the input has to live as long as
 * the tree is read.
 */
#include "dae/xml_tree.h"

#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "dae/percent_coding.h"

namespace qm {
namespace {

DaeResult<XmlTree> parse(std::string_view text) { return parse_xml_tree(bytes_of(text)); }

std::string error_of(std::string_view text) {
  const DaeResult<XmlTree> tree = parse(text);
  return tree ? "" : fmt_dae_error(tree.error());
}

std::string nested(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "<a>";
  for (std::size_t i = 0; i < levels; ++i) text += "</a>";
  return text;
}

// The byte order mark, prolog, comment, doctype and the element after the root leave nothing in
// the tree. The root's text is gathered around its child: x, then y with three decoded references,
// then the CDATA content.
TEST(XmlTree, BuildsElementsWithLocalNamesTextAndReferences) {
  const XmlTree tree = parse(
                           "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- a comment --><!DOCTYPE c [<!ENTITY e \"x\">]>"
                           "<c:root c:id='r' name=\"a&amp;b&#65;\">x<b/>y&lt;&#65;&#x42;<![CDATA[<z>]]></c:root>"
                           "<after/>")
                           .value();
  const XmlElement& root = tree.root;
  EXPECT_EQ(root.name, "root");
  ASSERT_EQ(root.attributes.size(), 2);
  EXPECT_EQ(root.attributes[0].name, "id");
  EXPECT_EQ(*find_attribute(root, "name"), "a&bA");
  EXPECT_EQ(root.text, "xy<AB<z>");
  ASSERT_EQ(root.children.size(), 1);
  EXPECT_EQ(root.children[0].name, "b");
  EXPECT_EQ(element_label(root), "root[@id='r']");
}

TEST(XmlTree, ATextInOnePieceIsNoCopy) {
  const std::string text = "<a>x<b>1 2 3</b>y<c><![CDATA[4 5]]></c><d>6&amp;7</d></a>";
  const XmlTree tree = parse(text).value();
  // Compares addresses, not content. Child b splits a's text into x and y, which must be joined in
  // storage of their own, while an unbroken run, even inside CDATA, stays a view of the input.
  const auto in_text = [&](std::string_view part) {
    return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
  };
  const XmlElement& a = tree.root;
  EXPECT_EQ(a.text, "xy");
  EXPECT_FALSE(in_text(a.text));
  EXPECT_EQ(a.children.at(0).text, "1 2 3");
  EXPECT_TRUE(in_text(a.children[0].text));
  EXPECT_EQ(a.children.at(1).text, "4 5");
  EXPECT_TRUE(in_text(a.children[1].text));
  EXPECT_EQ(a.children.at(2).text, "6&7");
}

TEST(XmlTree, RefusesWhatIsNoDocumentInOneLine) {
  // Byte offsets count from 0: in the mismatched case the two start tags fill bytes 0 to 5, so the
  // end tag is at 6. An unknown entity is reported just past its semicolon.
  const struct {
    std::string text;
    std::string error;
  } cases[]{
      {"", "document has no root element"},
      {"<!-- only -->", "document has no root element"},
      {"<a>", "document is truncated: /a is not closed"},
      {"<a><b></a>", "XML error at byte 6: end tag </a> does not match <b>"},
      {"<a x='1' x='2'/>", "XML error at byte 9: attribute x is repeated"},
      {"<a>&nbsp;</a>", "XML error at byte 9: unknown entity &nbsp;"},
      {"<a>&" + std::string(40, 'n') + ";</a>",
       "XML error at byte 45: unknown entity &" + std::string(32, 'n') + "\u2026;"},
      {"<a>a & b</a>", "XML error at byte 5: '&' begins no reference"},
      {"<a>\xFF</a>", "input is not valid UTF-8 (at byte 3)"},
      {nested(257), "/" +
                        [] {
                          std::string path = "a";
                          for (int i = 1; i < 256; ++i) path += "/a";
                          return path;
                        }() +
                        ": element nesting deeper than 256"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(text), error) << text.substr(0, 40);
  EXPECT_EQ(error_of(nested(256)), "");
}

TEST(XmlTree, ATagOfManyAttributesIsReadInOnePassAndARepeatIsStillFound) {
  std::string attributes;
  for (int i = 0; i < 100'000; ++i) attributes += fmt::format(" a{}=''", i);
  EXPECT_EQ(parse("<t" + attributes + "/>").value().root.attributes.size(), 100'000);
  // The repeated name is the last but one of 100,000, so the check must cover the whole tag; the
  // next line does the same for a tag of four.
  EXPECT_THAT(error_of("<t" + attributes + " a99998='x'/>"), testing::HasSubstr("attribute a99998 is repeated"));
  EXPECT_THAT(error_of("<t a0='' a1='' a2='' a0=''/>"), testing::HasSubstr("attribute a0 is repeated"));
}

TEST(XmlTree, ExpandsNoEntityAndFetchesNothing) {
  // Expanded, c would be ten b of ten a of ten letters, 1000 characters from one reference.
  const std::string laughs =
      "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><l>&c;</l>";
  EXPECT_THAT(error_of(laughs), testing::HasSubstr("unknown entity &c;"));
  const std::string external = "<!DOCTYPE l [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><l>&x;</l>";
  EXPECT_THAT(error_of(external), testing::HasSubstr("unknown entity &x;"));
}

TEST(XmlTree, ElementCountIsBoundedAlsoAfterTheRoot) {
  std::string text = "<a>";
  // Starts at 1 because the root counts too, which makes the text hold exactly the limit.
  for (std::size_t i = 1; i < kMaxXmlElements; ++i) text += "<b/>";
  text += "</a>";
  EXPECT_EQ(error_of(text), "");
  EXPECT_EQ(error_of(text + "<c/>"), ": number of elements exceeds the limit of 8388608");
}

TEST(XmlTree, LabelsClipAtCharacterBoundaries) {
  EXPECT_EQ(clip_text("abc", 3), "abc");
  // The limit counts bytes: é fills the third and fourth, so it is dropped whole rather than cut.
  EXPECT_EQ(clip_text("ab\u00e9", 3), "ab\u2026");
  const XmlElement element{"geometry", {{"id", std::string(100, 'x')}}};
  EXPECT_EQ(element_label(element), "geometry[@id='" + std::string(64, 'x') + "\u2026']");
}

TEST(PercentCoding, DecodesPathsAndEncodesWhatUrisCannotHold) {
  // Incomplete escapes stay as they are, and a decoded byte that is no UTF-8 becomes U+FFFD.
  const std::pair<std::string_view, std::string_view> decoded[]{
      {"textures/Brick%20Wall.png", "textures/Brick Wall.png"},
      {"file:///C:/maps/a.png", "C:/maps/a.png"},
      {"file:///home/u/a.png", "/home/u/a.png"},
      {"file://localhost/srv/a.png", "/srv/a.png"},
      {"100%", "100%"},
      {"a%2", "a%2"},
      {"%41%42", "AB"},
      {"%C3%A9", "é"},
      {"%FF", "\uFFFD"}};
  for (const auto& [text, path] : decoded) EXPECT_EQ(percent_decode(text), path) << text;
  EXPECT_EQ(percent_encode("my tex/é.png"), "my%20tex/%C3%A9.png");
  EXPECT_EQ(percent_encode("a#b?c'd"), "a%23b%3Fc'd");
}

}  // namespace
}  // namespace qm
