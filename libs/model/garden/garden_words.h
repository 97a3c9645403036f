#pragma once

#include <optional>
#include <string_view>

#include "model/core/garden_info.h"

// The words users and callers type for the garden's kinds: any case, white space around, a few synonyms.

namespace qm {

/// "lawn", "Kitchen Garden", "wild-corner", "zone"…: a zone's word or its label.
std::optional<ZoneKind> parse_zone_kind(std::string_view text);

/// The zone's kind as the plan shows it: "Kitchen garden", "Wild corner", "Zone"…
std::string_view zone_kind_label(ZoneKind kind);

/// "paving", "Planting Bed", "planting-bed"…
std::optional<AreaType> parse_area_type(std::string_view text);

/// The area's type as a new area of it is named: "Path", "Planting Bed"…
std::string_view area_type_label(AreaType type);

/// "steel" (or "steel_edge", "steel edge"), "kerb" or "curb", "none"; an empty text is none.
std::optional<Edging> parse_edging(std::string_view text);

/// "natural" or "pond", "formal" or "pool".
std::optional<PondKind> parse_pond_kind(std::string_view text);

/// "January" to "December" for the months 1 to 12 of the garden's time.
std::string_view month_name(int month);

/// The month (1 to 12) whose English name begins with the text, three letters at least: "jun", "June", "SEPT"…
std::optional<int> parse_month_name(std::string_view text);

}  // namespace qm
