/*
 * Turns inches and square inches into text in the user's unit, through one table of divisors and
 * suffixes. Lengths in feet leave that path and are split into feet and inches, while areas in
 * feet stay on it.
 */
#include "model/view/length_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/number_text.h"

namespace qm {
namespace {

struct UnitForm {
  double inches;
  std::string_view suffix;
  double square_inches;
  std::string_view area_suffix;
};

/// In the order of `LengthUnit`.
constexpr std::array<UnitForm, 5> kUnitForms{{
    {1, "\"", 1, " in²"},
    {kInchesPerFoot, "'", 144, " ft²"},
    {kInchesPerMillimeter, "mm", 0.0015500031000062, "mm²"},
    {kInchesPerCentimeter, "cm", 0.15500031000062, "cm²"},
    {kInchesPerMeter, "m", kSquareInchesPerSquareMeter, "m²"},
}};

// Indexes the table by the enum's value, so a new unit needs a row at the same place; at() throws
// for a value past the last row.
const UnitForm& form_of(LengthUnit unit) { return kUnitForms.at(std::to_underlying(unit)); }

std::string rounded(double value, const Units& units) {
  return fixed_text(value, std::min(units.precision, kMaxPrecision));
}

// Splits the magnitude, since floor of a negative number would give a foot too many: -30 becomes 2
// feet and 6 inches behind a single minus.
std::string feet_and_inches(double inches, const Units& units) {
  const double feet = std::floor(std::abs(inches) / kInchesPerFoot);
  const double rest = std::abs(inches) - kInchesPerFoot * feet;
  return fmt::format("{}{}' {}\"", inches < 0 ? "-" : "", fixed_text(feet, 0), rounded(rest, units));
}

}  // namespace

double inches_per_unit(LengthUnit unit) { return form_of(unit).inches; }

std::string_view unit_suffix(LengthUnit unit) { return form_of(unit).suffix; }

std::string format_length_with_units(const Units& units, double inches) {
  if (!std::isfinite(inches)) return {};
  if (units.length == LengthUnit::Foot) return feet_and_inches(inches, units);
  const UnitForm& form = form_of(units.length);
  return rounded(inches / form.inches, units).append(form.suffix);
}

std::string format_area_with_units(const Units& units, double square_inches) {
  if (!std::isfinite(square_inches)) return {};
  const UnitForm& form = form_of(units.length);
  return rounded(square_inches / form.square_inches, units).append(form.area_suffix);
}

// A coordinate that is not finite leaves its place between the commas empty.
std::string format_point_with_units(const Vec3& point, const Units& units) {
  return fmt::format("({}, {}, {})", format_length_with_units(units, point.x), format_length_with_units(units, point.y),
                     format_length_with_units(units, point.z));
}

}  // namespace qm
