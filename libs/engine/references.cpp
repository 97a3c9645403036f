/*
 * Turns single JSON values and typed texts into ids, counts, lengths, points, colours and
 * references to materials or tag folders. The readers build on one another: the JSON forms take
 * their text from text_or_empty and hand it to the text readers, while arrays are read entry by
 * entry with the length and count readers. The model is only looked at here, never changed.
 */
#include "engine/references.h"

#include <array>
#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/lengths.h"
#include "engine/typed_entry.h"
#include "json/json.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/core/tags.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

// A letter and the 20 digits of the largest 64-bit number make 21 characters, so the limit turns
// away no id that is written without padding.
constexpr std::size_t kMaxIdLength = 24;
constexpr std::size_t kPreviewLength = 40;

// An offset is accepted as a point too and its numbers are taken as they stand; other kinds of
// entry give none.
std::optional<Vec3> parse_point_text(std::string_view text, LengthUnit unit) {
  const auto entry = parse_typed_entry(text, unit);
  if (!entry) return std::nullopt;
  if (const auto* typed = std::get_if<TypedPoint>(&*entry)) return typed->point;
  if (const auto* typed = std::get_if<TypedOffset>(&*entry)) return typed->offset;
  return std::nullopt;
}

}  // namespace

// The second character must be a digit, so a sign or a two-letter prefix such as "tf3" gives none.
// Which first characters mean something is left to the callers, who compare the letter.
std::optional<WrittenId> parse_entity_id(std::string_view text) {
  text = trim(text);
  if (text.size() < 2 || text.size() > kMaxIdLength || !is_ascii_digit(text[1])) return std::nullopt;
  const auto number = parse_u64(text.substr(1));
  if (!number) return std::nullopt;
  return WrittenId{ascii_lower(text.substr(0, 1)).front(), *number};
}

std::optional<EntityId> parse_geometry_id(std::string_view text) {
  const auto id = parse_entity_id(text);
  // Unreadable text becomes '\0', which is no id letter, and so ends in the default case.
  switch (id ? id->letter : '\0') {
    case VertexId::kLetter: return VertexId{id->number};
    case EdgeId::kLetter: return EdgeId{id->number};
    case FaceId::kLetter: return FaceId{id->number};
    case InstanceId::kLetter: return InstanceId{id->number};
    default: return std::nullopt;
  }
}

// The view points into the string inside `value`, so it must not outlive that value.
std::string_view text_or_empty(const Json& value) {
  return value.is_string() ? std::string_view(value.get_ref<const std::string&>()) : std::string_view();
}

std::optional<EntityId> parse_geometry_id_value(const Json& value) { return parse_geometry_id(text_or_empty(value)); }

std::optional<std::uint64_t> parse_count_value(const Json& value) {
  // A value built in code from an int is signed even when it is positive.
  if (value.is_number_unsigned() || (value.is_number_integer() && value >= 0)) return value.get<std::uint64_t>();
  return std::nullopt;
}

std::optional<double> parse_length_value(const Json& value, LengthUnit unit) {
  if (value.is_number()) {
    const auto inches = value.get<double>();
    // Written this way round, the comparison also turns away NaN. A JSON number is in inches
    // whatever `unit` says.
    return std::abs(inches) <= kMaxCoordinate ? std::optional(inches) : std::nullopt;
  }
  const auto inches = parse_length(text_or_empty(value), unit);
  return inches ? std::optional(*inches) : std::nullopt;
}

std::optional<Vec3> parse_point_value(const Json& value, LengthUnit unit) {
  if (!value.is_array()) return parse_point_text(text_or_empty(value), unit);
  if (value.size() != 3) return std::nullopt;
  Vec3 point;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const auto coordinate = parse_length_value(value[axis], unit);
    if (!coordinate) return std::nullopt;
    point[axis] = *coordinate;
  }
  return point;
}

std::optional<Rgba8> parse_colour(const Json& value) {
  if (!value.is_array()) {
    const auto colour = parse_hex_colour(text_or_empty(value));
    return colour ? std::optional(*colour) : std::nullopt;
  }
  if (value.size() != 3 && value.size() != 4) return std::nullopt;
  // Alpha starts at 255, so [255, 0, 0] reads as opaque red.
  std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto channel = parse_count_value(value[i]);
    if (!channel || *channel > 255) return std::nullopt;
    channels[i] = static_cast<std::uint8_t>(*channel);
  }
  return Rgba8{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<MaterialId> resolve_material(const Model& model, const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto id = parse_id_value<MaterialId>(value);
  // An id counts only if the model has that material. Otherwise the whole text is tried as a name,
  // so a material named "M3" is still found when no material has the id 3.
  return id && material_by_id(model.materials, *id) ? id : find_material(model.materials, text_or_empty(value));
}

std::optional<TagFolderId> resolve_tag_folder(const Model& model, const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = trim(text_or_empty(value));
  // Folder ids have two letters, which parse_entity_id does not read: "tf12" is split here into
  // the prefix and 12. A folder that does not exist falls through to the search by name.
  if (text.size() <= kMaxIdLength && (text.starts_with("tf") || text.starts_with("TF"))) {
    const auto number = parse_u64(text.substr(2));
    if (number && model.tags.folders.contains(TagFolderId{*number})) return TagFolderId{*number};
  }
  return find_tag_folder(model.tags, text);
}

std::string value_preview(const Json& value) {
  const std::string text = json::compact(value);
  const std::string_view shown = first_chars(text, kPreviewLength);
  return shown.size() == text.size() ? text : std::string(shown) + "…";
}

}  // namespace qm
