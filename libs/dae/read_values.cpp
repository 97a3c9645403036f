#include "dae/read_values.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/function_ref.h"
#include "base/number_text.h"
#include "base/parallel.h"
#include "base/plain_decimal.h"
#include "base/text.h"

namespace qm {
namespace {

constexpr std::size_t kMaxTokenShown = 32;
constexpr std::size_t kMaxReferenceShown = 128;

/// Most bytes of a list are digits, which the first comparison passes over.
bool is_separator(char c) {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r');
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

/// A long list is read in pieces side by side; the first failure in the text's order is the one reported.
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;

/// The tokens that `DaeTokens` would give, counted eight bytes at a time where none of them is below a space.
std::size_t count_tokens(std::string_view text) {
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7F, kTop = 0x8080808080808080, kOnes = 0x0101010101010101;
  std::size_t count = 0;
  // 0x80 while the byte before is part of a token.
  std::uint64_t inside = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  const auto count_byte = [](char c, std::size_t& count, std::uint64_t& inside) {
    const std::uint64_t token = is_separator(c) ? 0 : 0x80;
    count += token > inside;
    inside = token;
  };
  for (; end - at >= 8; at += 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    const std::uint64_t low = bytes & kLow;
    // Top bits of the bytes below a space, and of those above one; the sums carry into no other byte.
    if ((~((low + 0x6060606060606060) | bytes) & kTop) != 0) {
      for (int k = 0; k < 8; ++k) count_byte(at[k], count, inside);
      continue;
    }
    const std::uint64_t above = ((low + 0x5F5F5F5F5F5F5F5F) | bytes) & kTop;
    // The first byte in memory is the lowest: a token begins where a byte above a space follows a space. One bit a
    // byte, summed into the top byte.
    count += (((above & ~((above << 8) | inside)) >> 7) * kOnes) >> 56;
    inside = above >> 56;
  }
  for (; at != end; ++at) count_byte(*at, count, inside);
  return count;
}

/// Reads each number of a list the short way where it can (`plain`, which must stop at its end), and else the full
/// way (`parse`). The tokens are counted first, so that each piece is read straight into its place and a list past
/// the limit is refused without reading what lies beyond it.
template <class T, class Plain, class Parse>
DaeResult<std::vector<T>> parse_list(std::string_view text, std::string_view context, Plain plain, Parse parse) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    std::size_t end = std::min(kPieceBytes, text.size());
    while (end < text.size() && !is_separator(text[end])) ++end;
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  const auto each_piece = [&](FunctionRef<void(std::size_t)> body) {
    if (pieces.size() > 1) {
      parallel_for(pieces.size(), body);
    } else if (!pieces.empty()) {
      body(0);
    }
  };
  std::vector<std::size_t> starts(pieces.size() + 1);
  each_piece([&](std::size_t i) { starts[i + 1] = count_tokens(pieces[i]); });
  for (std::size_t i = 0; i < pieces.size(); ++i) starts[i + 1] += starts[i];
  const std::size_t total = starts.back();
  std::vector<T> values(std::min(total, kMaxDaeArray));
  std::vector<std::optional<DaeError>> errors(pieces.size());
  each_piece([&](std::size_t i) {
    if (starts[i] >= values.size()) return;
    const char* at = pieces[i].data();
    const char* const end = at + pieces[i].size();
    T* out = values.data() + starts[i];
    T* const stop = values.data() + std::min(starts[i + 1], values.size());
    for (; out != stop; ++out) {
      while (at != end && is_separator(*at)) ++at;
      const char* const token = at;
      std::optional<T> value = plain(at, end);
      if (!value || (at != end && !is_separator(*at))) {
        at = token;
        while (at != end && !is_separator(*at)) ++at;
        const std::string_view text(token, static_cast<std::size_t>(at - token));
        // An error is made only on failure: a result that can hold one costs more than the value itself.
        value = parse(text);
        if (!value) {
          errors[i] = invalid_number(context, text);
          return;
        }
      }
      *out = *value;
    }
  });
  for (std::optional<DaeError>& error : errors) {
    if (error) return fail(std::move(*error));
  }
  if (total > kMaxDaeArray) return fail(array_length_error(context));
  return values;
}

}  // namespace

DaeResult<std::vector<double>> parse_float_list(std::string_view text, std::string_view context) {
  const auto plain = [](const char*& at, const char* end) { return read_plain_decimal(at, end); };
  return parse_list<double>(text, context, plain, parse_double);
}

DaeResult<std::vector<std::uint64_t>> parse_index_list(std::string_view text, std::string_view context) {
  const auto plain = [](const char*& at, const char* end) { return read_plain_unsigned(at, end); };
  return parse_list<std::uint64_t>(text, context, plain, unsigned_value);
}

DaeResult<std::vector<std::uint64_t>> read_index_list(std::string_view parent, const XmlElement& element) {
  return parse_index_list(element.text, child_context(parent, element));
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
