#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/entry_error.h"
#include "model/view/units.h"

// Numbers, lengths and angles as people type them. White space around a text is ignored.
namespace qm {

/// The most characters of a typed entry.
inline constexpr std::size_t kMaxEntryLength = 256;

/// `text` trimmed, unless that is empty or too long.
EntryResult<std::string_view> trimmed_entry(std::string_view text);

/// A plain decimal: "12", "-.5". No exponent and no comma.
EntryResult<double> parse_number(std::string_view text);

/// A plain decimal or a quotient of two: "3/4".
EntryResult<double> parse_fraction(std::string_view text);

/// A plain decimal, or a ratio "1:3" read as the second number over the first, which must be above 0.
EntryResult<double> parse_ratio(std::string_view text);

/// The ratio of a batter or a bank: horizontal run per unit of height, "1:2" or 2, from 0.05 to 1000.
std::optional<double> parse_batter(std::string_view text);
inline bool is_batter_ratio(double ratio) { return ratio >= 0.05 && ratio <= 1000; }

/// Digits only.
EntryResult<std::uint32_t> parse_count(std::string_view text);

/// A display unit by one of its names: "mm", "Metres", "ft".
std::optional<LengthUnit> parse_unit(std::string_view text);

/// Inches from "2m", "300 mm", "5' 6in" or a bare number of `unit`.
EntryResult<double> parse_length(std::string_view text, LengthUnit unit);

/// Degrees from "45", "45°", "45 deg" or a slope "1:2".
EntryResult<double> parse_angle(std::string_view text);

}  // namespace qm
