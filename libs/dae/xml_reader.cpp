/*
 * Cuts an XML text into events in one forward pass, with a single cursor whose next bytes tell
 * `next` which kind of markup to read. Names, contents and attribute values are handed out as
 * views of the text, still unresolved; a caller resolves them through `unescape_attribute` and
 * `xml_reference_char`. The stack of open tags ties `tag` to `end_tag`, while elements still open
 * at the end of the text are left for the caller to notice. An error in a tag's attributes is
 * stored, so the tag's event comes first, and from then on `attributes` and `next` both give that
 * error.
 */
#include "dae/xml_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <fmt/format.h>

#include "base/text.h"
#include "dae/xml_tree.h"

namespace qm {
namespace {

constexpr std::size_t kMaxEntityNameBytes = 32;
// From this many attributes on, `repeats` uses a set, as comparing each name with all before it
// takes quadratic time.
constexpr std::size_t kScannedAttributes = 16;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Bytes that end a name.
bool ends_name(char c) { return is_space(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\''; }

DaeError error_at(std::size_t position, std::string message) { return DaeXml{position, std::move(message)}; }

// Takes the name with its "#": "#x42" leaves the digits "42", read as 0x42, which is "B". Only a
// lower-case x marks hexadecimal; in "#X42" the decimal parse stops at the X and the reference is
// refused.
std::optional<char32_t> numbered_char(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  // The end test refuses trailing characters, as in "#65a"; the error test also covers a number
  // too large for 32 bits.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Leaves out zero and the other control characters below 0x20, the surrogates 0xD800 to 0xDFFF,
  // and 0xFFFE and 0xFFFF.
  const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
                       (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
  if (!allowed) return std::nullopt;
  return static_cast<char32_t>(value);
}

std::optional<char32_t> predefined_entity(std::string_view name) {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "apos") return U'\'';
  if (name == "quot") return U'"';
  return std::nullopt;
}

}  // namespace

std::optional<char32_t> xml_reference_char(std::string_view name) {
  return is_character_reference(name) ? numbered_char(name) : predefined_entity(name);
}

DaeResult<std::string> unescape_attribute(std::string_view raw, std::size_t at) {
  std::string value;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] == '<') return fail(error_at(at, "'<' in an attribute value"));
    if (raw[i] != '&') {
      value += raw[i++];
      continue;
    }
    const std::size_t semicolon = raw.find(';', i + 1);
    if (semicolon == std::string_view::npos) return fail(error_at(at, "'&' begins no reference"));
    const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
    const std::optional<char32_t> c = xml_reference_char(name);
    if (!c) return fail(error_at(at, fmt::format("unknown entity &{};", clip_text(name, kMaxEntityNameBytes))));
    append_char(value, *c);
    // Goes on behind the reference and does not look at the added character again, so "&amp;lt;"
    // yields "&lt;" and not "<".
    i = semicolon + 1;
  }
  return value;
}

DaeResult<XmlEvent> XmlReader::next() {
  // Makes a malformed tag final: the cursor stopped inside it and its name is not on `open_`, so
  // reading on would take the rest of the tag for content.
  if (attribute_error_) return fail(*attribute_error_);
  attributes_.clear();
  if (at_ >= text_.size()) return XmlEvent{.end = text_.size()};
  if (text_[at_] == '&') return reference();
  if (text_[at_] != '<') {
    // Long number lists are most of a document: each search is one pass over them.
    if (markup_ <= at_) markup_ = std::min(text_.find('<', at_), text_.size());
    // The search for "&" ends at the next "<" and does not run on through the document. In
    // "1&#32;2</p>" the text event is "1", and "2" becomes another after the reference.
    const std::size_t stop = std::min(text_.substr(0, markup_).find('&', at_), markup_);
    const std::string_view content = text_.substr(at_, stop - at_);
    at_ = stop;
    return XmlEvent{XmlEventKind::Text, content, at_};
  }
  if (starts_with("<?")) {
    // The byte after "<?xml" decides, or "<?xml-stylesheet" would pass for the declaration.
    const bool declaration =
        starts_with("<?xml") && at_ + 5 < text_.size() && (is_space(text_[at_ + 5]) || text_[at_ + 5] == '?');
    return skipped(declaration ? XmlEventKind::Declaration : XmlEventKind::ProcessingInstruction, at_ + 2, "?>",
                   "processing instruction is not closed");
  }
  // Searching behind the four opening bytes keeps "<!-->" from being closed by its own dashes.
  if (starts_with("<!--")) return skipped(XmlEventKind::Comment, at_ + 4, "-->", "comment is not closed");
  if (starts_with("<![CDATA[")) {
    // Only "]]>" ends the section; "&" and "<" in it are plain content, so its text must not be
    // unescaped.
    const std::size_t begin = at_ + 9;
    const std::size_t end = text_.find("]]>", begin);
    if (end == std::string_view::npos) return fail(error_at(at_, "CDATA section is not closed"));
    at_ = end + 3;
    return XmlEvent{XmlEventKind::CData, text_.substr(begin, end - begin), at_};
  }
  if (starts_with("<!DOCTYPE")) return document_type();
  if (starts_with("</")) return end_tag();
  // Must stay behind the tests for comments, CDATA and document types, which begin with the same
  // two bytes.
  if (starts_with("<!")) return fail(error_at(at_, "unknown markup declaration"));
  return tag();
}

// The span views a list that `next` clears, so it must be used before reading on.
DaeResult<std::span<const XmlRawAttribute>> XmlReader::attributes() const {
  if (attribute_error_) return fail(*attribute_error_);
  return std::span<const XmlRawAttribute>(attributes_);
}

DaeResult<XmlEvent> XmlReader::skipped(XmlEventKind kind, std::size_t from, std::string_view end,
                                       std::string_view message) {
  // The cursor moves only once the end is found, so the error gives the place where the markup
  // began.
  const std::size_t found = text_.find(end, from);
  if (found == std::string_view::npos) return fail(error_at(at_, std::string(message)));
  at_ = found + end.size();
  return XmlEvent{kind, {}, at_};
}

DaeResult<XmlEvent> XmlReader::document_type() {
  const std::size_t start = at_;
  std::size_t i = at_ + 9;
  // Counts the brackets of the internal subset. In `<!DOCTYPE a [<!ENTITY b "x>y">]>` the quoted
  // ">" is jumped over, the next one is met at depth 1 and passed, and the last one, at depth 0,
  // ends the declaration.
  int brackets = 0;
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = text_.find(c, i + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    // An apostrophe in a comment, as in "don't", would otherwise open a literal and hide what
    // follows.
    if (c == '<' && text_.substr(i).starts_with("<!--")) {
      const std::size_t close = text_.find("-->", i + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    if (c == '[') ++brackets;
    if (c == ']') --brackets;
    if (c == '>' && brackets <= 0) {
      at_ = i + 1;
      return XmlEvent{XmlEventKind::DocumentType, {}, at_};
    }
    ++i;
  }
  return fail(error_at(start, "document type declaration is not closed"));
}

DaeResult<XmlEvent> XmlReader::reference() {
  const std::size_t semicolon = text_.find(';', at_ + 1);
  const std::string_view name =
      semicolon == std::string_view::npos ? std::string_view() : text_.substr(at_ + 1, semicolon - at_ - 1);
  // Without this test "a & b; c" would give a reference named " b".
  if (name.empty() || std::ranges::any_of(name, [](char c) { return is_space(c) || c == '&' || c == '<'; })) {
    return fail(error_at(at_, "'&' begins no reference"));
  }
  at_ = semicolon + 1;
  return XmlEvent{XmlEventKind::Reference, name, at_};
}

void XmlReader::skip_space() {
  while (at_ < text_.size() && is_space(text_[at_])) ++at_;
}

// Leaves the delimiter unread. On a delimiter it returns an empty name and does not move, which
// `tag` turns into an error.
std::string_view XmlReader::name_at() {
  const std::size_t begin = at_;
  while (at_ < text_.size() && !ends_name(text_[at_])) ++at_;
  return text_.substr(begin, at_ - begin);
}

DaeResult<XmlEvent> XmlReader::tag() {
  const std::size_t start = at_++;
  const std::string_view name = name_at();
  if (name.empty()) return fail(error_at(start, "'<' begins no tag"));
  attribute_names_.clear();
  // A malformed attribute is met when the attributes are asked for: a reader of the tree counts the element first.
  const auto malformed = [&](std::size_t at, std::string message) {
    attribute_error_ = error_at(at, std::move(message));
    return XmlEvent{XmlEventKind::StartTag, name, at_};
  };
  while (true) {
    const std::size_t before = at_;
    skip_space();
    if (at_ >= text_.size()) return malformed(start, "tag is not closed");
    if (text_[at_] == '>') {
      ++at_;
      open_.push_back(name);
      return XmlEvent{XmlEventKind::StartTag, name, at_};
    }
    if (starts_with("/>")) {
      // Not put on `open_`, as no end tag will come to take it off.
      at_ += 2;
      return XmlEvent{XmlEventKind::EmptyTag, name, at_};
    }
    // In `a="1"b="2"` the cursor stands on b with no space passed, so the tag is refused.
    if (before == at_) return malformed(at_, "attributes must be separated by white space");
    const std::size_t attribute_at = at_;
    const std::string_view attribute = name_at();
    if (attribute.empty()) return malformed(attribute_at, "bad attribute name");
    skip_space();
    if (at_ >= text_.size() || text_[at_] != '=') return malformed(attribute_at, "attribute without a value");
    ++at_;
    skip_space();
    if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) {
      return malformed(attribute_at, "attribute value is not quoted");
    }
    // Only the same kind of quote ends the value. A "<" inside passes here and is refused by
    // `unescape_attribute`.
    const std::size_t close = text_.find(text_[at_], at_ + 1);
    if (close == std::string_view::npos) return malformed(attribute_at, "attribute value is not closed");
    // Has to come before the name is added, or it would find itself.
    if (repeats(attribute)) return malformed(attribute_at, fmt::format("attribute {} is repeated", attribute));
    attributes_.push_back({attribute, text_.substr(at_ + 1, close - at_ - 1)});
    at_ = close + 1;
  }
}

/// Whether the tag already has the attribute: a scan for the few attributes of most tags, a set for a tag of many.
bool XmlReader::repeats(std::string_view attribute) {
  if (attributes_.size() < kScannedAttributes) {
    return std::ranges::any_of(attributes_, [&](const XmlRawAttribute& known) { return known.name == attribute; });
  }
  // Filled once with the names scanned so far; later names enter through the insert below, so the
  // set keeps up with `attributes_`.
  if (attribute_names_.empty()) {
    for (const XmlRawAttribute& known : attributes_) attribute_names_.insert(known.name);
  }
  return !attribute_names_.insert(attribute).second;
}

DaeResult<XmlEvent> XmlReader::end_tag() {
  const std::size_t start = at_;
  at_ += 2;
  const std::string_view name = name_at();
  skip_space();
  if (at_ >= text_.size() || text_[at_] != '>') return fail(error_at(start, "end tag is not closed"));
  ++at_;
  if (open_.empty()) return fail(error_at(start, fmt::format("end tag </{}> without a start tag", name)));
  // Names are compared with their prefixes, so "</node>" does not close "<c:node>". The empty name
  // of "</>" fails here too, as `tag` never pushes one.
  if (open_.back() != name) {
    return fail(error_at(start, fmt::format("end tag </{}> does not match <{}>", name, open_.back())));
  }
  open_.pop_back();
  return XmlEvent{XmlEventKind::EndTag, name, at_};
}

}  // namespace qm
