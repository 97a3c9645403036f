/*
 * Supplies the shared steps for reading a document's text: splitting it into tokens, parsing
 * numbers, indexing ids and resolving references. Parsers take a `context` string that serves only
 * to say in an error where the value stood. Failures come back as `DaeResult` errors, with quoted
 * input clipped to a fixed length. Tokens, index entries and library items point into the caller's
 * text or element tree, which must outlive them and stay unchanged.
 */
#include "dae/read_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/plain_decimal.h"
#include "base/text.h"

namespace qm {
namespace {

constexpr std::size_t kMaxTokenShown = 32;
constexpr std::size_t kMaxReferenceShown = 128;

}  // namespace

DaeError invalid_number(std::string_view context, std::string_view token) {
  return DaeInvalidNumber{std::string(context), clip_text(token, kMaxTokenShown)};
}

std::optional<std::string_view> DaeTokens::next() {
  const char* at = text_.data();
  const char* const end = at + text_.size();
  while (at != end && is_list_separator(*at)) ++at;
  const char* const begin = at;
  while (at != end && !is_list_separator(*at)) ++at;
  // Stored before the emptiness test, so trailing separators are consumed and further calls keep
  // returning nothing. With spaces as separators, " 7 8" yields "7" and leaves " 8".
  text_ = std::string_view(at, static_cast<std::size_t>(end - at));
  if (begin == at) return std::nullopt;
  return std::string_view(begin, static_cast<std::size_t>(at - begin));
}

DaeIdIndex index_dae_ids(const XmlElement& root) {
  DaeIdIndex ids;
  std::vector<const XmlElement*> stack{&root};
  while (!stack.empty()) {
    const XmlElement* element = stack.back();
    stack.pop_back();
    // `try_emplace` keeps the first element in document order when an id is repeated, whatever
    // kind of element it is.
    if (const std::string* id = find_attribute(*element, "id")) ids.try_emplace(*id, element);
    // Pushed in reverse so that the first child is popped first, which gives document order. The
    // explicit stack keeps deep nesting off the call stack.
    for (auto child = element->children.rbegin(); child != element->children.rend(); ++child) stack.push_back(&*child);
  }
  return ids;
}

std::string child_context(std::string_view parent, const XmlElement& element) {
  return fmt::format("{}/{}", parent, element_label(element));
}

// Looks only at direct children, and joins the items of several libraries of the same name in
// document order.
std::vector<std::pair<std::string, const XmlElement*>> library_items(const XmlElement& root, std::string_view library,
                                                                     std::string_view item) {
  std::vector<std::pair<std::string, const XmlElement*>> items;
  for (const XmlElement& shelf : root.children) {
    if (shelf.name != library) continue;
    for (const XmlElement& child : shelf.children) {
      if (child.name == item) {
        items.emplace_back(fmt::format("/COLLADA/{}/{}", element_label(shelf), element_label(child)), &child);
      }
    }
  }
  return items;
}

std::optional<std::uint64_t> unsigned_token_value(std::string_view token) {
  const std::string_view digits = token.starts_with('+') ? token.substr(1) : token;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The empty test must come before `digits[0]`. One leading plus is allowed: "+7" gives 7, while
  // "++7" and "-7" are refused. "7a" fails because parsing ends before the token does, and a value
  // past 64 bits sets `error`.
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' || error != std::errc() ||
      end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

DaeResult<std::uint64_t> parse_unsigned(std::string_view token, std::string_view context) {
  const std::optional<std::uint64_t> value = unsigned_token_value(token);
  if (!value) return fail(invalid_number(context, token));
  return *value;
}

DaeResult<double> parse_float(std::string_view token, std::string_view context) {
  const std::optional<double> value = parse_double(token);
  if (!value) return fail(invalid_number(context, token));
  return *value;
}

namespace {

/// The numbers of a list, with room made for `expected` at the start, as many as the text can hold at most; the list
/// grows past that only for a text that says wrong.
template <class T>
DaeResult<std::vector<T>> parse_list(std::string_view text, std::string_view context, std::size_t expected) {
  // The text's length bounds the reservation, so a false count can't claim much memory: with
  // `expected` at a million, the 9 bytes of "1 2 3 4 5" reserve room for at most 5.
  std::vector<T> values;
  // Each number takes a byte and its separator.
  values.reserve(std::min({expected, kMaxDaeArray, text.size() / 2 + 1}));
  QM_TRY(read_number_list<T>(text, context, [&](T value) { values.push_back(value); }));
  return values;
}

}  // namespace

DaeResult<std::vector<double>> parse_float_list(std::string_view text, std::string_view context, std::size_t expected) {
  return parse_list<double>(text, context, expected);
}

DaeResult<std::vector<std::uint64_t>> parse_index_list(std::string_view text, std::string_view context,
                                                       std::size_t expected) {
  return parse_list<std::uint64_t>(text, context, expected);
}

DaeResult<std::vector<std::uint64_t>> read_index_list(std::string_view parent, const XmlElement& element,
                                                      std::size_t expected) {
  return parse_index_list(element.text, child_context(parent, element), expected);
}

DaeResult<std::optional<std::uint64_t>> unsigned_attribute(const XmlElement& element, std::string_view name,
                                                           std::string_view context) {
  const std::string* value = find_attribute(element, name);
  // A missing attribute is a success without a value; only one that is present but malformed
  // fails.
  if (!value) return std::optional<std::uint64_t>();
  return std::optional(QM_TRY(parse_unsigned(trim(*value), context)));
}

DaeError array_length_error(std::string_view context) {
  return DaeLimitExceeded{std::string(context), "array length", kMaxDaeArray};
}

DaeResult<std::uint32_t> index_to_u32(std::uint64_t value, std::string_view context) {
  // 4294967295 still fits; without this test the cast would wrap 4294967296 to 0, a valid-looking
  // index.
  if (value > UINT32_MAX) return fail(array_length_error(context));
  return static_cast<std::uint32_t>(value);
}

DaeResult<> check_count(std::string_view context, std::optional<std::uint64_t> declared, std::uint64_t actual) {
  // A count that wasn't declared matches any actual number.
  if (declared && *declared != actual) return fail(DaeCountMismatch{std::string(context), *declared, actual});
  return {};
}

// Has three outcomes: the element, null for a reference that doesn't start with '#', or an error.
// Callers must test for null even after success.
DaeResult<const XmlElement*> resolve_reference(const DaeIdIndex& ids, std::string_view reference,
                                               std::string_view expected, std::string_view context) {
  const std::string_view trimmed = trim(reference);
  if (!trimmed.starts_with('#')) return nullptr;
  const auto found = ids.find(std::string(trimmed.substr(1)));
  // An id that belongs to another kind of element counts as unresolved, so callers can rely on the
  // element's name.
  if (found == ids.end() || found->second->name != expected) {
    return fail(DaeUnresolvedReference{std::string(context), clip_text(reference, kMaxReferenceShown)});
  }
  return found->second;
}

}  // namespace qm
