#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "dae/error.h"

// A whole XML text as a tree of elements. Names are local: a prefix and its colon are dropped, and namespaces are
// not looked at. A document type is skipped, nothing is fetched, and only the five predefined entities and character
// references are known.
namespace qm {

inline constexpr std::size_t kMaxXmlBytes = std::size_t{512} << 20;
inline constexpr std::size_t kMaxXmlElements = 8'388'608;
inline constexpr std::size_t kMaxXmlDepth = 256;

struct XmlAttribute {
  std::string name;
  /// Unescaped.
  std::string value;
};

struct XmlElement {
  std::string name;
  std::vector<XmlAttribute> attributes{};
  std::vector<XmlElement> children{};
  /// All character data directly inside, with references resolved: a view of the document's text where it stands
  /// there in one piece, else of the tree's own copy.
  std::string_view text{};
};

/// The elements of a text, whose texts stay views of it: the text must outlive the tree.
class XmlTree {
 public:
  XmlTree() = default;
  XmlTree(XmlTree&&) = default;
  XmlTree& operator=(XmlTree&&) = default;
  /// A copy's texts would still be views of the first.
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  XmlElement root;
  /// The texts put together from several pieces, such as those cut by a reference or a child. A deque, so that
  /// adding one leaves the others where they are.
  std::deque<std::string> joined_texts;
};

/// The tree of the first element of `text`; what follows it is ignored.
DaeResult<XmlTree> parse_xml_tree(ByteView text);

const std::string* find_attribute(const XmlElement& element, std::string_view name);
const XmlElement* find_child(const XmlElement& element, std::string_view name);

/// The element's name, with its id or sid as in geometry[@id='Box-mesh'].
std::string element_label(const XmlElement& element);

/// "/" and the label of each element, outermost first.
std::string element_path(std::span<const XmlElement* const> elements);

/// At most `limit` bytes of `text`, cut at a character boundary and then followed by "…".
std::string clip_text(std::string_view text, std::size_t limit);

}  // namespace qm
