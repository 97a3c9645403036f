#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geom/vec.h"
#include "json/fwd.h"

// Reading the JSON answers of the services, where every member may be missing or of another type.
namespace qm::geo {

/// The most characters of a parcel's or a building's identifier that are kept.
inline constexpr std::size_t kMaxIdLength = 60;

/// The value at a JSON pointer such as "/response/docs", or null.
const Json* at_pointer(const Json& value, std::string_view pointer);

/// A JSON number that is finite, as a double.
std::optional<double> finite_number(const Json* value);

/// A JSON string.
std::optional<std::string> text(const Json* value);

/// A JSON string, or a JSON integer written in decimal: how services give identifiers.
std::optional<std::string> id_text(const Json* value);

/// The array member `key` of `value`, or null.
const Json* array_member(const Json& value, std::string_view key);

/// A GeoJSON ring: of its first 5001 positions, those with two finite numbers; without a closing repeat of the first
/// point; none when fewer than 3 points are left.
std::optional<std::vector<Vec2>> read_ring(const Json& ring);

/// The mean of the points; (0, 0) for none.
Vec2 vertex_mean(const std::vector<Vec2>& points);

}  // namespace qm::geo
