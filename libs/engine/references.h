#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "color/color.h"
#include "geom/vec.h"
#include "json/fwd.h"
#include "model/core/ids.h"
#include "model/core/tag.h"
#include "model/view/units.h"

// Reading the single values that arguments are made of. Each reader gives none for anything it does not accept and
// leaves the wording of the error to its caller.
namespace qm {

struct Model;

/// An id of any kind as it was written, the letter in lower case.
struct WrittenId {
  char letter;
  std::uint64_t number;
};

/// Reads a letter and a number, such as "f12" or " M3 ".
std::optional<WrittenId> parse_entity_id(std::string_view text);

/// Reads the id of a vertex, an edge, a face or an instance.
std::optional<EntityId> parse_geometry_id(std::string_view text);

/// Reads an id of one kind: `parse_id<FaceId>("f12")`.
template <class Key>
std::optional<Key> parse_id(std::string_view text) {
  const auto id = parse_entity_id(text);
  return id && id->letter == Key::kLetter ? std::optional(Key{id->number}) : std::nullopt;
}

/// The text that `value` is; empty when it is anything else.
std::string_view text_or_empty(const Json& value);

/// The same readers for a JSON value, which must be a text.
std::optional<EntityId> parse_geometry_id_value(const Json& value);
template <class Key>
std::optional<Key> parse_id_value(const Json& value) {
  return parse_id<Key>(text_or_empty(value));
}

/// A whole number that is not negative. 3.0 is none.
std::optional<std::uint64_t> parse_count_value(const Json& value);

/// Inches, from a number of inches or from a text in which a bare number counts `unit`.
std::optional<double> parse_length_value(const Json& value, LengthUnit unit);

/// From an array of three lengths, or from a text "[x, y, z]" or "<x, y, z>".
std::optional<Vec3> parse_point_value(const Json& value, LengthUnit unit);

/// From [r, g, b], [r, g, b, a] or a hexadecimal text.
std::optional<Rgba8> parse_colour(const Json& value);

/// An existing material or tag folder, by its id or else by its name.
std::optional<MaterialId> resolve_material(const Model& model, const Json& value);
std::optional<TagFolderId> resolve_tag_folder(const Model& model, const Json& value);

/// `value` as an error quotes it: compact JSON, cut after 40 characters.
std::string value_preview(const Json& value);

}  // namespace qm
