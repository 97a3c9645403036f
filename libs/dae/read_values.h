#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "base/plain_decimal.h"
#include "dae/error.h"
#include "dae/xml_tree.h"

// How the COLLADA reader reads numbers, references and libraries, and names the places where they fail.
namespace qm {

/// The most values in one list, and vectors in one of a geometry's lists.
inline constexpr std::size_t kMaxDaeArray = 67'108'864;
/// Numbers that files use are far smaller.
inline constexpr double kMaxDaeValue = 1e15;

/// Every element with an id, by its first id; the first of an id wins.
using DaeIdIndex = std::unordered_map<std::string, const XmlElement*>;

DaeIdIndex index_dae_ids(const XmlElement& root);

std::string child_context(std::string_view parent, const XmlElement& element);

/// The items of every library of that name under the root, each with its context path.
std::vector<std::pair<std::string, const XmlElement*>> library_items(const XmlElement& root, std::string_view library,
                                                                     std::string_view item);

DaeResult<std::uint64_t> parse_unsigned(std::string_view token, std::string_view context);
DaeResult<double> parse_float(std::string_view token, std::string_view context);
/// `expected` is how many numbers the document says the text holds, where it says so: room is made for them at once.
DaeResult<std::vector<double>> parse_float_list(std::string_view text, std::string_view context,
                                                std::size_t expected = 0);
DaeResult<std::vector<std::uint64_t>> parse_index_list(std::string_view text, std::string_view context,
                                                       std::size_t expected = 0);
DaeResult<std::vector<std::uint64_t>> read_index_list(std::string_view parent, const XmlElement& element,
                                                      std::size_t expected = 0);

/// None when the element has no such attribute.
DaeResult<std::optional<std::uint64_t>> unsigned_attribute(const XmlElement& element, std::string_view name,
                                                           std::string_view context);

DaeError array_length_error(std::string_view context);
DaeResult<std::uint32_t> index_to_u32(std::uint64_t value, std::string_view context);
DaeResult<> check_count(std::string_view context, std::optional<std::uint64_t> declared, std::uint64_t actual);

/// The element that "#id" names, which must be an `expected`; none for a reference without "#".
DaeResult<const XmlElement*> resolve_reference(const DaeIdIndex& ids, std::string_view reference,
                                               std::string_view expected, std::string_view context);

/// Whether a byte parts the numbers of a list: a tab, line feed, form feed, carriage return or space.
inline bool is_list_separator(char c) {
  constexpr std::uint64_t kSeparators =
      (std::uint64_t{1} << ' ') | (1 << '\t') | (1 << '\n') | (1 << '\f') | (1 << '\r');
  const auto byte = static_cast<unsigned char>(c);
  // Most bytes of a list are digits, which the first comparison passes over.
  return byte <= ' ' && ((kSeparators >> byte) & 1) != 0;
}

DaeError invalid_number(std::string_view context, std::string_view token);

/// An optional "+" and the digits of a number below 2^64, or none.
std::optional<std::uint64_t> unsigned_token_value(std::string_view token);

/// Reads the numbers of a list, doubles or unsigned integers, in one pass and hands each to `take`: the short way
/// where it can, else the full one. At most `kMaxDaeArray` of them, a number past them refused before it is read; the
/// first token that is no number fails.
template <class T, class Take>
DaeResult<> read_number_list(std::string_view text, std::string_view context, Take take) {
  static_assert(std::is_same_v<T, double> || std::is_same_v<T, std::uint64_t>);
  const char* at = text.data();
  const char* const end = at + text.size();
  std::size_t count = 0;
  while (at != end && is_list_separator(*at)) ++at;
  for (; at != end; ++count) {
    if (count == kMaxDaeArray) return fail(array_length_error(context));
    if (end - at >= 2 && static_cast<unsigned char>(at[0] - '0') < 10 && is_list_separator(at[1])) {
      // A lone digit, such as the zeros that fill lists of normals.
      take(static_cast<T>(at[0] - '0'));
      at += 2;
    } else {
      const char* const token = at;
      std::optional<T> value;
      if constexpr (std::is_same_v<T, double>) {
        value = read_plain_decimal(at, end);
      } else {
        value = read_plain_unsigned(at, end);
      }
      if (!value || (at != end && !is_list_separator(*at))) {
        at = token;
        while (at != end && !is_list_separator(*at)) ++at;
        const std::string_view number(token, static_cast<std::size_t>(at - token));
        // An error is made only on failure: a result that can hold one costs more than the value itself.
        if constexpr (std::is_same_v<T, double>) {
          value = parse_double(number);
        } else {
          value = unsigned_token_value(number);
        }
        if (!value) return fail(invalid_number(context, number));
      }
      take(*value);
      if (at == end) return {};
      // Past the separator that ended the number.
      ++at;
    }
    while (at != end && is_list_separator(*at)) ++at;
  }
  return {};
}

/// The tokens of a number list, split at ASCII white space.
class DaeTokens {
 public:
  explicit DaeTokens(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next();

 private:
  std::string_view text_;
};

}  // namespace qm
