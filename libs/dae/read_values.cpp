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

/// Most bytes of a list are digits, which the first comparison passes over.
bool is_separator(char c) {
  constexpr std::uint64_t kSeparators =
      (std::uint64_t{1} << ' ') | (1 << '\t') | (1 << '\n') | (1 << '\f') | (1 << '\r');
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((kSeparators >> byte) & 1) != 0;
}

DaeError invalid_number(std::string_view context, std::string_view token) {
  return DaeInvalidNumber{std::string(context), clip_text(token, kMaxTokenShown)};
}

}  // namespace

std::optional<std::string_view> DaeTokens::next() {
  const char* at = text_.data();
  const char* const end = at + text_.size();
  while (at != end && is_separator(*at)) ++at;
  const char* const begin = at;
  while (at != end && !is_separator(*at)) ++at;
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
    if (const std::string* id = find_attribute(*element, "id")) ids.try_emplace(*id, element);
    for (auto child = element->children.rbegin(); child != element->children.rend(); ++child) stack.push_back(&*child);
  }
  return ids;
}

std::string child_context(std::string_view parent, const XmlElement& element) {
  return fmt::format("{}/{}", parent, element_label(element));
}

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

namespace {

std::optional<std::uint64_t> unsigned_value(std::string_view token) {
  const std::string_view digits = token.starts_with('+') ? token.substr(1) : token;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' || error != std::errc() ||
      end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

DaeResult<std::uint64_t> parse_unsigned(std::string_view token, std::string_view context) {
  const std::optional<std::uint64_t> value = unsigned_value(token);
  if (!value) return fail(invalid_number(context, token));
  return *value;
}

DaeResult<double> parse_float(std::string_view token, std::string_view context) {
  const std::optional<double> value = parse_double(token);
  if (!value) return fail(invalid_number(context, token));
  return *value;
}

namespace {

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

/// Reads the numbers of a list in one pass, each the short way where it can (`plain`, which must stop at its end), and
/// else the full way (`full`). Room for `expected` numbers is made at the start, as many as the text can hold at most;
/// the list grows past that only for a text that says wrong.
template <class T, class Plain, class Full>
DaeResult<std::vector<T>> parse_list(std::string_view text, std::string_view context, std::size_t expected, Plain plain,
                                     Full full) {
  std::vector<T> values;
  // Each number takes a byte and its separator.
  values.reserve(std::min({expected, kMaxDaeArray, text.size() / 2 + 1}));
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end && is_separator(*at)) ++at;
  while (at != end) {
    if (values.size() == values.capacity()) {
      // The limit is found before a number past it is read.
      if (values.size() == kMaxDaeArray) return fail(array_length_error(context));
      values.reserve(std::min(kMaxDaeArray, std::max<std::size_t>(16, 2 * values.size())));
    }
    if (end - at >= 2 && is_digit(at[0]) && is_separator(at[1])) {
      // A lone digit, such as the zeros that fill lists of normals.
      values.push_back(static_cast<T>(at[0] - '0'));
      at += 2;
    } else {
      const char* const token = at;
      std::optional<T> value = plain(at, end);
      if (!value || (at != end && !is_separator(*at))) {
        at = token;
        while (at != end && !is_separator(*at)) ++at;
        const std::string_view number(token, static_cast<std::size_t>(at - token));
        // An error is made only on failure: a result that can hold one costs more than the value itself.
        value = full(number);
        if (!value) return fail(invalid_number(context, number));
      }
      values.push_back(*value);
      if (at == end) break;
      // Past the separator that ended the number.
      ++at;
    }
    while (at != end && is_separator(*at)) ++at;
  }
  return values;
}

}  // namespace

DaeResult<std::vector<double>> parse_float_list(std::string_view text, std::string_view context, std::size_t expected) {
  const auto plain = [](const char*& at, const char* end) { return read_plain_decimal(at, end); };
  return parse_list<double>(text, context, expected, plain, parse_double);
}

DaeResult<std::vector<std::uint64_t>> parse_index_list(std::string_view text, std::string_view context,
                                                       std::size_t expected) {
  const auto plain = [](const char*& at, const char* end) { return read_plain_unsigned(at, end); };
  return parse_list<std::uint64_t>(text, context, expected, plain, unsigned_value);
}

DaeResult<std::vector<std::uint64_t>> read_index_list(std::string_view parent, const XmlElement& element,
                                                      std::size_t expected) {
  return parse_index_list(element.text, child_context(parent, element), expected);
}

DaeResult<std::optional<std::uint64_t>> unsigned_attribute(const XmlElement& element, std::string_view name,
                                                           std::string_view context) {
  const std::string* value = find_attribute(element, name);
  if (!value) return std::optional<std::uint64_t>();
  return std::optional(QM_TRY(parse_unsigned(trim(*value), context)));
}

DaeError array_length_error(std::string_view context) {
  return DaeLimitExceeded{std::string(context), "array length", kMaxDaeArray};
}

DaeResult<std::uint32_t> index_to_u32(std::uint64_t value, std::string_view context) {
  if (value > UINT32_MAX) return fail(array_length_error(context));
  return static_cast<std::uint32_t>(value);
}

DaeResult<> check_count(std::string_view context, std::optional<std::uint64_t> declared, std::uint64_t actual) {
  if (declared && *declared != actual) return fail(DaeCountMismatch{std::string(context), *declared, actual});
  return {};
}

DaeResult<const XmlElement*> resolve_reference(const DaeIdIndex& ids, std::string_view reference,
                                               std::string_view expected, std::string_view context) {
  const std::string_view trimmed = trim(reference);
  if (!trimmed.starts_with('#')) return nullptr;
  const auto found = ids.find(std::string(trimmed.substr(1)));
  if (found == ids.end() || found->second->name != expected) {
    return fail(DaeUnresolvedReference{std::string(context), clip_text(reference, kMaxReferenceShown)});
  }
  return found->second;
}

}  // namespace qm
