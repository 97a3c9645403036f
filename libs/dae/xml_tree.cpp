#include "dae/xml_tree.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <unordered_set>

#include <fmt/format.h>

#include "base/text.h"

namespace qm {
namespace {

constexpr std::size_t kMaxLabelBytes = 64;
constexpr std::size_t kMaxEntityNameBytes = 32;
constexpr std::size_t kScannedAttributes = 16;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Bytes that end a name.
bool ends_name(char c) { return is_space(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\''; }

std::string_view local_name(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

/// The character of a reference's name after "#", or none.
std::optional<char32_t> character_reference(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
                       (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
  if (!allowed) return std::nullopt;
  return static_cast<char32_t>(value);
}

std::optional<char> predefined_entity(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return std::nullopt;
}

/// Builds the tree while it reads, checking the text as an XML reader must.
class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, const XmlReadOptions& options) : text_(text), options_(options) {}

  DaeResult<XmlElement> run() && {
    while (at_ < text_.size()) {
      if (text_[at_] != '<') {
        QM_TRY(character_data());
      } else if (starts_with("<?")) {
        QM_TRY(skip_past(at_ + 2, "?>", "processing instruction is not closed"));
      } else if (starts_with("<!--")) {
        QM_TRY(skip_past(at_ + 4, "-->", "comment is not closed"));
      } else if (starts_with("<![CDATA[")) {
        QM_TRY(cdata());
      } else if (starts_with("<!DOCTYPE")) {
        QM_TRY(document_type());
      } else if (starts_with("</")) {
        QM_TRY(end_tag());
      } else if (starts_with("<!")) {
        return fail(error_at(at_, "unknown markup declaration"));
      } else {
        QM_TRY(start_tag());
      }
    }
    if (!open_.empty()) {
      std::vector<const XmlElement*> path;
      for (const XmlElement& element : open_) path.push_back(&element);
      return fail(DaeTruncated{element_path(path)});
    }
    if (!root_) return fail(DaeNoRoot{});
    return std::move(*root_);
  }

 private:
  static DaeError error_at(std::size_t position, std::string message) { return DaeXml{position, std::move(message)}; }

  bool starts_with(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }

  std::string open_path() const {
    std::vector<const XmlElement*> path;
    for (const XmlElement& element : open_) path.push_back(&element);
    return element_path(path);
  }

  DaeResult<> skip_past(std::size_t from, std::string_view end, std::string_view message) {
    const std::size_t found = text_.find(end, from);
    if (found == std::string_view::npos) return fail(error_at(at_, std::string(message)));
    at_ = found + end.size();
    return {};
  }

  /// Skips the declaration with its internal subset, whose declarations are never expanded.
  DaeResult<> document_type() {
    const std::size_t start = at_;
    std::size_t i = at_ + 9;
    int brackets = 0;
    while (i < text_.size()) {
      const char c = text_[i];
      if (c == '"' || c == '\'') {
        const std::size_t close = text_.find(c, i + 1);
        if (close == std::string_view::npos) break;
        i = close + 1;
        continue;
      }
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
        return {};
      }
      ++i;
    }
    return fail(error_at(start, "document type declaration is not closed"));
  }

  void append_text(std::string_view content) {
    if (!open_.empty()) open_.back().text += content;
  }

  DaeResult<> cdata() {
    const std::size_t begin = at_ + 9;
    const std::size_t end = text_.find("]]>", begin);
    if (end == std::string_view::npos) return fail(error_at(at_, "CDATA section is not closed"));
    append_text(text_.substr(begin, end - begin));
    at_ = end + 3;
    return {};
  }

  DaeResult<> character_data() {
    while (at_ < text_.size() && text_[at_] != '<') {
      // Long number lists are most of a document: each search is one pass over them.
      const std::size_t markup = std::min(text_.find('<', at_), text_.size());
      const std::size_t stop = std::min(text_.substr(0, markup).find('&', at_), markup);
      append_text(text_.substr(at_, stop - at_));
      at_ = stop;
      if (at_ < text_.size() && text_[at_] == '&') QM_TRY(text_reference());
    }
    return {};
  }

  /// The name of the reference at `at`, which holds "&"; none when no reference begins there.
  std::optional<std::string_view> reference_name(std::size_t at) const {
    const std::size_t semicolon = text_.find(';', at + 1);
    if (semicolon == std::string_view::npos) return std::nullopt;
    const std::string_view name = text_.substr(at + 1, semicolon - at - 1);
    if (name.empty() || std::ranges::any_of(name, [](char c) { return is_space(c) || c == '&' || c == '<'; })) {
      return std::nullopt;
    }
    return name;
  }

  DaeResult<> text_reference() {
    const std::optional<std::string_view> name = reference_name(at_);
    if (!name) return fail(error_at(at_, "'&' begins no reference"));
    const std::size_t after = at_ + name->size() + 2;
    if (open_.empty()) {
      at_ = after;
      return {};
    }
    std::string resolved;
    if (const auto c = predefined_entity(*name)) {
      resolved = *c;
    } else if (name->starts_with('#')) {
      const auto c = character_reference(*name);
      if (!c) return fail(error_at(after, "bad character reference"));
      append_char(resolved, *c);
    } else if (!options_.drop_unknown_entities) {
      return fail(error_at(after, fmt::format("unknown entity &{};", clip_text(*name, kMaxEntityNameBytes))));
    }
    append_text(resolved);
    at_ = after;
    return {};
  }

  DaeResult<std::string> attribute_value(std::string_view raw, std::size_t tag_end) const {
    std::string value;
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i] == '<') return fail(error_at(tag_end, "'<' in an attribute value"));
      if (raw[i] != '&') {
        value += raw[i++];
        continue;
      }
      const std::size_t semicolon = raw.find(';', i + 1);
      if (semicolon == std::string_view::npos) return fail(error_at(tag_end, "'&' begins no reference"));
      const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
      if (const auto c = predefined_entity(name)) {
        value += *c;
      } else if (const auto code = character_reference(name)) {
        append_char(value, *code);
      } else {
        return fail(error_at(tag_end, fmt::format("unknown entity &{};", clip_text(name, kMaxEntityNameBytes))));
      }
      i = semicolon + 1;
    }
    return value;
  }

  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }

  std::string_view name_at() {
    const std::size_t begin = at_;
    while (at_ < text_.size() && !ends_name(text_[at_])) ++at_;
    return text_.substr(begin, at_ - begin);
  }

  DaeResult<> start_tag() {
    const std::size_t start = at_++;
    const std::string_view name = name_at();
    if (name.empty()) return fail(error_at(start, "'<' begins no tag"));
    if (++elements_ > options_.max_elements) {
      return fail(DaeLimitExceeded{open_path(), "number of elements", options_.max_elements});
    }
    if (open_.size() == options_.max_depth) return fail(DaeElementNesting{open_path(), options_.max_depth});

    XmlElement element{std::string(local_name(name))};
    std::vector<std::pair<std::string_view, std::string_view>> raw_attributes;
    attribute_names_.clear();
    bool empty = false;
    while (true) {
      const std::size_t before = at_;
      skip_space();
      if (at_ >= text_.size()) return fail(error_at(start, "tag is not closed"));
      if (text_[at_] == '>') {
        ++at_;
        break;
      }
      if (text_.substr(at_).starts_with("/>")) {
        at_ += 2;
        empty = true;
        break;
      }
      if (before == at_) return fail(error_at(at_, "attributes must be separated by white space"));
      const std::size_t attribute_at = at_;
      const std::string_view attribute = name_at();
      if (attribute.empty()) return fail(error_at(attribute_at, "bad attribute name"));
      skip_space();
      if (at_ >= text_.size() || text_[at_] != '=') return fail(error_at(attribute_at, "attribute without a value"));
      ++at_;
      skip_space();
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) {
        return fail(error_at(attribute_at, "attribute value is not quoted"));
      }
      const std::size_t close = text_.find(text_[at_], at_ + 1);
      if (close == std::string_view::npos) return fail(error_at(attribute_at, "attribute value is not closed"));
      if (repeats(raw_attributes, attribute)) {
        return fail(error_at(attribute_at, fmt::format("attribute {} is repeated", attribute)));
      }
      raw_attributes.emplace_back(attribute, text_.substr(at_ + 1, close - at_ - 1));
      at_ = close + 1;
    }
    for (const auto& [attribute, raw] : raw_attributes) {
      std::string value = QM_TRY(attribute_value(raw, at_));
      element.attributes.push_back({std::string(local_name(attribute)), std::move(value)});
    }
    if (empty) {
      complete(std::move(element));
    } else {
      open_.push_back(std::move(element));
      names_.push_back(name);
    }
    return {};
  }

  /// Whether the tag already has the attribute: a scan for the few attributes of most tags, a set for a tag of many.
  bool repeats(std::span<const std::pair<std::string_view, std::string_view>> earlier, std::string_view attribute) {
    if (earlier.size() < kScannedAttributes) {
      return std::ranges::any_of(earlier, [&](const auto& pair) { return pair.first == attribute; });
    }
    if (attribute_names_.empty()) {
      for (const auto& [known, value] : earlier) attribute_names_.insert(known);
    }
    return !attribute_names_.insert(attribute).second;
  }

  DaeResult<> end_tag() {
    const std::size_t start = at_;
    at_ += 2;
    const std::string_view name = name_at();
    skip_space();
    if (at_ >= text_.size() || text_[at_] != '>') return fail(error_at(start, "end tag is not closed"));
    ++at_;
    if (open_.empty()) return fail(error_at(start, fmt::format("end tag </{}> without a start tag", name)));
    if (names_.back() != name) {
      return fail(error_at(start, fmt::format("end tag </{}> does not match <{}>", name, names_.back())));
    }
    names_.pop_back();
    XmlElement element = std::move(open_.back());
    open_.pop_back();
    complete(std::move(element));
    return {};
  }

  /// Puts a finished element into its parent, or makes it the root; what follows the root is dropped.
  void complete(XmlElement element) {
    if (!open_.empty()) {
      open_.back().children.push_back(std::move(element));
    } else if (!root_) {
      root_ = std::move(element);
    }
  }

  std::string_view text_;
  const XmlReadOptions& options_;
  std::size_t at_ = 0;
  std::size_t elements_ = 0;
  std::vector<XmlElement> open_;
  /// The qualified names of the open elements.
  std::vector<std::string_view> names_;
  /// The attribute names of the tag being read, once it has many.
  std::unordered_set<std::string_view> attribute_names_;
  std::optional<XmlElement> root_;
};

}  // namespace

DaeResult<XmlElement> parse_xml_tree(ByteView bytes, const XmlReadOptions& options) {
  if (bytes.size() > kMaxXmlBytes) return fail(DaeTooLarge{bytes.size(), kMaxXmlBytes});
  std::string_view text = text_of(bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t valid = valid_utf8_length(text);
  if (valid != text.size()) return fail(DaeNotUtf8{valid});
  return TreeBuilder(text, options).run();
}

const std::string* find_attribute(const XmlElement& element, std::string_view name) {
  for (const XmlAttribute& attribute : element.attributes) {
    if (attribute.name == name) return &attribute.value;
  }
  return nullptr;
}

const XmlElement* find_child(const XmlElement& element, std::string_view name) {
  for (const XmlElement& child : element.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

std::string element_label(const XmlElement& element) {
  const std::string* id = find_attribute(element, "id");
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
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "\u2026";
}

}  // namespace qm
