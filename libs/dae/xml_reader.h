#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dae/error.h"

// An XML text read as a stream of events, as the tree and the KML reader walk it. End tags must match their start
// tags, an attribute may not repeat within a tag, and text comes untrimmed, cut at every reference, which is an event
// of its own. A document type is skipped with its internal subset: nothing is declared, expanded or fetched.
namespace qm {

enum class XmlEventKind {
  StartTag,
  EmptyTag,
  EndTag,
  Text,
  CData,
  Reference,
  Comment,
  Declaration,
  ProcessingInstruction,
  DocumentType,
  End,
};

/// An attribute as the tag writes it.
struct XmlRawAttribute {
  std::string_view name;
  /// Not unescaped.
  std::string_view value;
};

struct XmlEvent {
  XmlEventKind kind = XmlEventKind::End;
  /// The qualified name of a tag, the content of a text or CDATA section, the name of a reference between "&" and
  /// ";"; a view of the reader's text.
  std::string_view text{};
  /// The byte just past the event's markup.
  std::size_t end = 0;
};

class XmlReader {
 public:
  /// `text` must outlive the reader; a byte-order mark is the caller's to skip.
  explicit XmlReader(std::string_view text) : text_(text) {}

  /// The next event, or the error of the markup that comes next. After `End` it is `End` again.
  DaeResult<XmlEvent> next();

  /// The attributes of the start or empty-element tag just read; its error when they are malformed.
  DaeResult<std::span<const XmlRawAttribute>> attributes() const;

 private:
  DaeResult<XmlEvent> tag();
  DaeResult<XmlEvent> end_tag();
  DaeResult<XmlEvent> reference();
  DaeResult<XmlEvent> skipped(XmlEventKind kind, std::size_t from, std::string_view end, std::string_view message);
  DaeResult<XmlEvent> document_type();
  bool repeats(std::string_view attribute);
  void skip_space();
  std::string_view name_at();
  bool starts_with(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }

  std::string_view text_;
  std::size_t at_ = 0;
  /// Where the next "<" stands once a text has looked for it, so that a long text of many references is searched once.
  std::size_t markup_ = 0;
  /// The qualified names of the open elements.
  std::vector<std::string_view> open_;
  std::vector<XmlRawAttribute> attributes_;
  /// The error of the last tag's attributes, which is met once they are asked for or the next event is.
  std::optional<DaeError> attribute_error_;
  /// The attribute names of the tag being read, once it has many.
  std::unordered_set<std::string_view> attribute_names_;
};

/// A reference's character: "#65" and "#x42" name theirs, the five predefined entities theirs; none for any other
/// name and for a number that is no XML character.
std::optional<char32_t> xml_reference_char(std::string_view name);

/// A qualified name without its prefix and colon.
inline std::string_view xml_local_name(std::string_view name) { return name.substr(name.rfind(':') + 1); }

/// Whether the name, between "&" and ";", is a character reference.
inline bool is_character_reference(std::string_view name) { return name.starts_with('#'); }

/// An attribute's value with its references resolved; an error at `at` for one that is not known or not closed.
DaeResult<std::string> unescape_attribute(std::string_view raw, std::size_t at);

}  // namespace qm
