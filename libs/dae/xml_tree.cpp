/*
 * Builds a tree of elements from the reader's events and offers small lookups and labels for it.
 * `parse_xml_tree` checks size and encoding, then a `TreeBuilder` keeps a stack of open elements:
 * a start tag pushes one, text goes to the innermost, and an end tag moves the finished element
 * into its parent or makes it the root. Text stays a view of the input until a second piece or a
 * reference arrives, and then moves to a string the tree owns.
 */
#include "dae/xml_tree.h"

#include <span>

#include <fmt/format.h>

#include "base/text.h"
#include "dae/xml_reader.h"

namespace qm {
namespace {

constexpr std::size_t kMaxLabelBytes = 64;
constexpr std::size_t kMaxEntityNameBytes = 32;

/// Builds the tree from the reader's events.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::string_view text) : reader_(text) {}

  DaeResult<XmlTree> run() && {
    while (true) {
      const XmlEvent event = QM_TRY(reader_.next());
      switch (event.kind) {
        case XmlEventKind::StartTag:
        case XmlEventKind::EmptyTag: QM_TRY(element(event)); break;
        case XmlEventKind::EndTag: {
          // The reader has matched it with the innermost open element.
          XmlElement element = std::move(open_.back().element);
          open_.pop_back();
          complete(std::move(element));
          break;
        }
        case XmlEventKind::Text:
        case XmlEventKind::CData: append_text(event.text); break;
        case XmlEventKind::Reference: QM_TRY(reference(event)); break;
        case XmlEventKind::End:
          // The reader gives `End` even with elements still open, so a text cut short is caught
          // here.
          if (!open_.empty()) return fail(DaeTruncated{open_path()});
          if (!root_) return fail(DaeNoRoot{});
          tree_.root = std::move(*root_);
          // Moving the deque leaves its strings where they are, so the element texts that view
          // them stay valid.
          return std::move(tree_);
        case XmlEventKind::Comment:
        case XmlEventKind::Declaration:
        case XmlEventKind::ProcessingInstruction:
        case XmlEventKind::DocumentType: break;
      }
    }
  }

 private:
  /// An element being read, and its text where it is put together from pieces.
  struct Open {
    XmlElement element;
    // Points into `tree_.joined_texts` and not into `open_`, so it holds when the stack grows.
    std::string* joined = nullptr;
  };

  std::string open_path() const {
    std::vector<const XmlElement*> path;
    for (const Open& open : open_) path.push_back(&open.element);
    return element_path(path);
  }

  /// The innermost open element's text, to which a piece is to be added: the first piece is a view of the document.
  std::string& joined_text() {
    Open& open = open_.back();
    // For "a&amp;b" the element first views "a"; the reference copies it here and makes it "a&",
    // and "b" then extends the same string to "a&b".
    if (!open.joined) open.joined = &tree_.joined_texts.emplace_back(open.element.text);
    return *open.joined;
  }

  void append_text(std::string_view content) {
    if (open_.empty() || content.empty()) return;
    XmlElement& element = open_.back().element;
    if (element.text.empty() && !open_.back().joined) {
      element.text = content;
      return;
    }
    std::string& joined = joined_text();
    joined += content;
    // Set again after each addition: the string may have moved its buffer, and the old view has
    // the old length.
    element.text = joined;
  }

  DaeResult<> reference(const XmlEvent& event) {
    // Outside the root no element can hold the character, and the name is not looked up, so an
    // unknown entity passes there.
    if (open_.empty()) return {};
    const std::optional<char32_t> c = xml_reference_char(event.text);
    if (!c) {
      if (is_character_reference(event.text)) return fail(DaeXml{event.end, "bad character reference"});
      return fail(DaeXml{event.end, fmt::format("unknown entity &{};", clip_text(event.text, kMaxEntityNameBytes))});
    }
    std::string& joined = joined_text();
    append_char(joined, *c);
    open_.back().element.text = joined;
    return {};
  }

  DaeResult<> element(const XmlEvent& event) {
    // Elements behind the root count too, although `complete` drops them.
    if (++elements_ > kMaxXmlElements) {
      return fail(DaeLimitExceeded{open_path(), "number of elements", kMaxXmlElements});
    }
    // With 256 elements open, even an empty-element tag is refused.
    if (open_.size() == kMaxXmlDepth) return fail(DaeElementNesting{open_path(), kMaxXmlDepth});
    XmlElement element{std::string(xml_local_name(event.text))};
    for (const XmlRawAttribute& attribute : QM_TRY(reader_.attributes())) {
      std::string value = QM_TRY(unescape_attribute(attribute.value, event.end));
      element.attributes.push_back({std::string(xml_local_name(attribute.name)), std::move(value)});
    }
    if (event.kind == XmlEventKind::EmptyTag) {
      complete(std::move(element));
    } else {
      open_.push_back({std::move(element)});
    }
    return {};
  }

  /// Puts a finished element into its parent, or makes it the root; what follows the root is dropped.
  void complete(XmlElement element) {
    if (!open_.empty()) {
      open_.back().element.children.push_back(std::move(element));
    } else if (!root_) {
      root_ = std::move(element);
    }
  }

  XmlReader reader_;
  std::size_t elements_ = 0;
  std::vector<Open> open_;
  std::optional<XmlElement> root_;
  XmlTree tree_;
};

}  // namespace

DaeResult<XmlTree> parse_xml_tree(ByteView bytes) {
  if (bytes.size() > kMaxXmlBytes) return fail(DaeTooLarge{bytes.size(), kMaxXmlBytes});
  std::string_view text = text_of(bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Checking the whole text first lets the later steps work on bytes: the delimiters are ASCII,
  // which never occurs inside a longer UTF-8 character.
  const std::size_t valid = valid_utf8_length(text);
  if (valid != text.size()) return fail(DaeNotUtf8{valid});
  return TreeBuilder(text).run();
}

const std::string* find_attribute(const XmlElement& element, std::string_view name) {
  for (const XmlAttribute& attribute : element.attributes) {
    if (attribute.name == name) return &attribute.value;
  }
  return nullptr;
}

// Looks at direct children only and gives the first match. The pointer leads into
// `element.children`, so adding a child may invalidate it.
const XmlElement* find_child(const XmlElement& element, std::string_view name) {
  for (const XmlElement& child : element.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

std::string element_label(const XmlElement& element) {
  const std::string* id = find_attribute(element, "id");
  // A sid is shown in the same @id form. An id that is present but empty still goes before it.
  if (!id) id = find_attribute(element, "sid");
  if (!id) return element.name;
  return fmt::format("{}[@id='{}']", element.name, clip_text(*id, kMaxLabelBytes));
}

std::string element_path(std::span<const XmlElement* const> elements) {
  std::string path;
  for (const XmlElement* element : elements) path += "/" + element_label(*element);
  return path;
}

std::string clip_text(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // `text[cut]` is the first byte dropped; while it continues a character, the cut moves back.
  // "aé" has three bytes, so a limit of 2 falls inside "é" and leaves "a" before the ellipsis,
  // which is not counted in the limit.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "\u2026";
}

}  // namespace qm
