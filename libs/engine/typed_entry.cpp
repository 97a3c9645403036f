/*
 * Turns typed text into a TypedEntry. The first and last character of the lowercased text choose
 * the form, and the rest goes to parse_length or parse_count; text that matches no form is read as
 * a list of lengths. parse_typed_point does the same in the model's unit and then carries points
 * and offsets from the drawing axes into the world, the way that along_drawing_axes goes back for
 * points.
 */
#include "engine/typed_entry.h"

#include <algorithm>
#include <string>

#include "base/text.h"
#include "engine/lengths.h"
#include "geom/mat.h"
#include "model/core/model.h"

namespace qm {
namespace {

constexpr std::size_t kMaxTypedLengths = 16;
constexpr std::uint32_t kMaxTypedCopies = 1000;
constexpr std::uint32_t kMaxTypedSides = 10'000;

// Separators plus one, so an empty text is one piece and "1,,2" is three. Counting first lets a
// list of the wrong length be refused before it is split.
std::size_t piece_count(std::string_view text) {
  return 1 + static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return c == ',' || c == ';'; }));
}

EntryResult<std::vector<double>> parse_lengths(std::string_view text, LengthUnit unit) {
  std::vector<double> lengths;
  for (const std::string& piece : split_entry(text)) lengths.push_back(QM_TRY(parse_length(piece, unit)));
  return lengths;
}

EntryResult<std::uint32_t> parse_count_in(std::string_view text, std::uint32_t min, std::uint32_t max) {
  const std::uint32_t count = QM_TRY(parse_count(text));
  if (count < min || count > max) return fail(EntryError{EntryError::Kind::OutOfRange});
  return count;
}

}  // namespace

std::vector<std::string> split_entry(std::string_view text) {
  const std::string list = replace_all(text, ";", ",");
  const std::vector<std::string_view> pieces = split(list, ',');
  return {pieces.begin(), pieces.end()};
}

EntryResult<Vec3> parse_three_lengths(std::string_view text, LengthUnit unit) {
  // Three pieces give three lengths, so the indexes below exist.
  if (piece_count(text) != 3) return fail(EntryError::invalid(text));
  const std::vector<double> lengths = QM_TRY(parse_lengths(text, unit));
  return Vec3{lengths[0], lengths[1], lengths[2]};
}

EntryResult<TypedEntry> parse_typed_entry(std::string_view text, LengthUnit unit) {
  // front() and back() need at least one character, so an empty entry has to end here.
  text = QM_TRY(trimmed_entry(text));
  const std::string lower = ascii_lower(text);
  const char first = lower.front();
  const char last = lower.back();
  const std::string_view after_first = std::string_view(lower).substr(1);
  const std::string_view before_last = std::string_view(lower).substr(0, lower.size() - 1);
  // Called only when two different brackets match, so there are at least two characters and the
  // size cannot wrap.
  const auto bracketed = [&] { return parse_three_lengths(text.substr(1, text.size() - 2), unit); };

  if (first == '<' && last == '>') return TypedOffset{QM_TRY(bracketed())};
  if (first == '[' && last == ']') return TypedPoint{QM_TRY(bracketed())};
  // The first form that matches decides: if its number is bad, that error is returned and no later
  // form is tried.
  if (last == 'x') return TypedCopies{QM_TRY(parse_count_in(before_last, 1, kMaxTypedCopies))};
  if (first == 'x' || first == '*') return TypedCopies{QM_TRY(parse_count_in(after_first, 1, kMaxTypedCopies))};
  if (first == '/') return TypedDivide{QM_TRY(parse_count_in(after_first, 1, kMaxTypedCopies))};
  if (last == 'r') return TypedRadius{QM_TRY(parse_length(before_last, unit))};
  if (last == 's') return TypedSides{QM_TRY(parse_count_in(before_last, 3, kMaxTypedSides))};
  // Fifteen separators make 16 pieces and pass; sixteen are refused.
  if (piece_count(text) > kMaxTypedLengths) return fail(EntryError{EntryError::Kind::TooLong});
  return TypedLengths{QM_TRY(parse_lengths(text, unit))};
}

EntryResult<TypedEntry> parse_typed_point(const Model& model, std::string_view text) {
  TypedEntry entry = QM_TRY(parse_typed_entry(text, model.units.length));
  const DrawingAxes& axes = model.annotations.axes;
  const Mat4 to_world = mat4_from_axes(axes.origin, axes.x, axes.y, axes.z);
  // Only a point takes the origin of the axes. With the origin at (10, 0, 0) and world directions,
  // [1, 2, 3] becomes (11, 2, 3), while <1, 2, 3> stays as typed.
  if (auto* typed = std::get_if<TypedPoint>(&entry)) typed->point = mat4_transform_point(to_world, typed->point);
  if (auto* typed = std::get_if<TypedOffset>(&entry)) typed->offset = mat4_transform_vector(to_world, typed->offset);
  return entry;
}

Vec3 along_drawing_axes(const Model& model, const Vec3& point) {
  const DrawingAxes& axes = model.annotations.axes;
  // The dot products are coordinates only while the axes are perpendicular and of unit length.
  const Vec3 reach = point - axes.origin;
  return {dot(reach, axes.x), dot(reach, axes.y), dot(reach, axes.z)};
}

}  // namespace qm
