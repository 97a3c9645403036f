#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

/// The tokens of a number list, split at ASCII white space.
class DaeTokens {
 public:
  explicit DaeTokens(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next();

 private:
  std::string_view text_;
};

}  // namespace qm
