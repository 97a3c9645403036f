/*
 * Reads the garden's words from typed text and gives the labels to show for them. Each parser
 * trims and lowers its text first, and answers nullopt for a word it does not know. Labels and
 * month names come from tables read by position, so their order carries meaning.
 */
#include "model/garden/garden_words.h"

#include <algorithm>
#include <string>

#include "base/text.h"

namespace qm {
namespace {

std::string lowered(std::string_view text) { return ascii_lower(trim(text)); }

/// Lowered, with each space and hyphen an underscore.
std::string underscored(std::string_view text) {
  std::string word = lowered(text);
  std::ranges::replace(word, ' ', '_');
  std::ranges::replace(word, '-', '_');
  return word;
}

// Indexed by the value of the kind, so the order must follow the enum.
constexpr std::string_view kZoneKindLabels[]{"Lawn",  "Terrace", "Planting", "Kitchen garden", "Play",
                                             "Water", "Paths",   "Utility",  "Wild corner",    "Zone"};

constexpr std::string_view kMonthNames[]{"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

constexpr std::string_view kAreaTypeLabels[]{"Path", "Paving", "Patio", "Planting Bed", "Lawn", "Decking", "Water"};
// Catches an area type added without a label, but not labels in the wrong order.
static_assert(std::size(kAreaTypeLabels) == std::size(Words<AreaType>::table));

}  // namespace

std::optional<ZoneKind> parse_zone_kind(std::string_view text) {
  const std::string word = underscored(text);
  // The label goes through the same change as the text: "Wild corner" becomes "wild_corner", which
  // " Wild-Corner" becomes too.
  for (const auto& [kind, written] : Words<ZoneKind>::table)
    if (word == written || word == underscored(zone_kind_label(kind))) return kind;
  return std::nullopt;
}

std::string_view zone_kind_label(ZoneKind kind) { return kZoneKindLabels[static_cast<std::size_t>(kind)]; }

std::optional<AreaType> parse_area_type(std::string_view text) { return parse_word<AreaType>(underscored(text)); }

std::string_view area_type_label(AreaType type) { return kAreaTypeLabels[static_cast<std::size_t>(type)]; }

std::optional<Edging> parse_edging(std::string_view text) {
  // Only lowered, not underscored, so the spellings with a space and with an underscore are both
  // listed below.
  const std::string word = lowered(text);
  if (word.empty() || word == "none") return Edging::None;
  if (word == "steel" || word == "steel_edge" || word == "steel edge") return Edging::Steel;
  if (word == "kerb" || word == "curb") return Edging::Kerb;
  return std::nullopt;
}

std::optional<PondKind> parse_pond_kind(std::string_view text) {
  const std::string word = lowered(text);
  if (word == "pond" || word == "natural") return PondKind::Natural;
  if (word == "pool" || word == "formal") return PondKind::Formal;
  return std::nullopt;
}

// Months out of range go to the nearest end: 0 gives January, 15 gives December.
std::string_view month_name(int month) { return kMonthNames[std::clamp(month, 1, 12) - 1]; }

std::optional<int> parse_month_name(std::string_view text) {
  const std::string word = lowered(text);
  // Two letters can fit several months, as "ju" does June and July; from three on, at most one
  // fits.
  if (word.size() < 3) return std::nullopt;
  for (std::size_t i = 0; i < std::size(kMonthNames); ++i) {
    if (ascii_lower(kMonthNames[i]).starts_with(word)) return static_cast<int>(i + 1);
  }
  return std::nullopt;
}

}  // namespace qm
