/*
 * Reads lengths, angles, ratios, counts and unit names as a user types them. `parse_number` reads
 * one signed decimal, `parse_fraction` adds a slash, and the length and angle parsers strip marks
 * and suffixes before they use it. Lengths come out in inches and angles in degrees. Text that
 * cannot be read gives an `EntryError`, or no value from the functions that return an optional.
 */
#include "engine/lengths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/number_text.h"
#include "base/text.h"
#include "geom/vec.h"
#include "model/core/tolerances.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

constexpr std::size_t kMaxNumberLength = 40;
// The largest 32-bit count, 4294967295, has ten digits.
constexpr std::size_t kMaxCountDigits = 10;
constexpr double kMaxDegrees = 1e6;

/// What a user may call each unit, in lower case.
constexpr Word<LengthUnit> kUnitNames[]{
    {LengthUnit::Inch, "\""},
    {LengthUnit::Inch, "in"},
    {LengthUnit::Inch, "inch"},
    {LengthUnit::Inch, "inches"},
    {LengthUnit::Foot, "'"},
    {LengthUnit::Foot, "ft"},
    {LengthUnit::Foot, "foot"},
    {LengthUnit::Foot, "feet"},
    {LengthUnit::Millimeter, "mm"},
    {LengthUnit::Millimeter, "millimeter"},
    {LengthUnit::Millimeter, "millimetre"},
    {LengthUnit::Millimeter, "millimeters"},
    {LengthUnit::Millimeter, "millimetres"},
    {LengthUnit::Centimeter, "cm"},
    {LengthUnit::Centimeter, "centimeter"},
    {LengthUnit::Centimeter, "centimetre"},
    {LengthUnit::Centimeter, "centimeters"},
    {LengthUnit::Centimeter, "centimetres"},
    {LengthUnit::Meter, "m"},
    {LengthUnit::Meter, "meter"},
    {LengthUnit::Meter, "metre"},
    {LengthUnit::Meter, "meters"},
    {LengthUnit::Meter, "metres"},
};

struct Suffix {
  std::string_view text;
  double inches;
};

/// The first that fits wins, so "m" comes after all that end in it.
constexpr Suffix kSuffixes[]{
    {"mm", kInchesPerMillimeter},
    {"cm", kInchesPerCentimeter},
    {"km", 39370.078740157485},
    {"inches", 1},
    {"inch", 1},
    {"in", 1},
    {"\"", 1},
    {"feet", kInchesPerFoot},
    {"foot", kInchesPerFoot},
    {"ft", kInchesPerFoot},
    {"yd", 3 * kInchesPerFoot},
    {"m", kInchesPerMeter},
};

EntryResult<double> within(double limit, double value) {
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(std::abs(value) <= limit)) return fail(EntryError{EntryError::Kind::OutOfRange});
  return value;
}

/// Takes `suffix` off the end of `text`, if it is there.
bool drop_suffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

// Accepts digits with at most one point, so ".5" and "5." pass. "1.2.3" has 4 digits and points
// that count among 5 characters and is refused, as are exponents and words such as "inf".
bool is_plain_decimal(std::string_view digits) {
  const auto digit_count = static_cast<std::size_t>(std::ranges::count_if(digits, is_ascii_digit));
  const std::size_t point_count = digits.contains('.') ? 1 : 0;
  return digit_count > 0 && digit_count + point_count == digits.size() && digits.size() <= kMaxNumberLength;
}

/// Only the sign of the feet counts: -5'6 is 66 inches below zero.
EntryResult<double> parse_feet_and_inches(std::string_view feet, std::string_view inches) {
  double total = kInchesPerFoot * std::abs(QM_TRY(parse_fraction(feet)));
  // The inches may be missing, so 5' alone is 60 inches. The feet may not, since an empty number
  // is refused.
  if (!inches.empty()) {
    if (!drop_suffix(inches, "\"")) drop_suffix(inches, "in");
    total += std::abs(QM_TRY(parse_fraction(inches)));
  }
  // The sign is read from the text because the value would lose it at zero: -0'6 is 6 inches below
  // zero.
  return feet.starts_with('-') ? -total : total;
}

// `unit` applies only to a number with neither a foot mark nor a suffix: "12 in" is 12 inches even
// when `unit` is the metre.
EntryResult<double> parse_inches(std::string_view text, LengthUnit unit) {
  if (const auto mark = text.find('\''); mark != text.npos) {
    return parse_feet_and_inches(text.substr(0, mark), trim(text.substr(mark + 1)));
  }
  const std::string lower = ascii_lower(text);
  for (const Suffix& suffix : kSuffixes) {
    if (std::string_view number = lower; drop_suffix(number, suffix.text)) {
      // Lowering ASCII letters keeps the length, so a size found in `lower` also cuts `text`. "3/4
      // ft" leaves "3/4 " and gives 9 inches.
      return QM_TRY(parse_fraction(text.substr(0, number.size()))) * suffix.inches;
    }
  }
  return QM_TRY(parse_fraction(text)) * inches_per_unit(unit);
}

}  // namespace

EntryResult<std::string_view> trimmed_entry(std::string_view text) {
  text = trim(text);
  if (text.empty()) return fail(EntryError{EntryError::Kind::Empty});
  // The limit counts characters, not bytes. The result is a view into the caller's text, which
  // must outlive it.
  if (char_count(text) > kMaxEntryLength) return fail(EntryError{EntryError::Kind::TooLong});
  return text;
}

EntryResult<double> parse_number(std::string_view text) {
  text = trim(text);
  // One sign is taken off for the check, so "--5" still has a sign left and is refused.
  const bool has_sign = text.starts_with('-') || text.starts_with('+');
  if (!is_plain_decimal(text.substr(has_sign ? 1 : 0))) return fail(EntryError::invalid(text));
  return ok_or(parse_double(text), EntryError::invalid(text));
}

EntryResult<double> parse_fraction(std::string_view text) {
  text = trim(text);
  const auto slash = text.find('/');
  if (slash == text.npos) return parse_number(text);
  const double numerator = QM_TRY(parse_number(text.substr(0, slash)));
  // Each side must be a plain number, so "1/2/3" is refused, as is a mixed number such as "6 1/2".
  const double denominator = QM_TRY(parse_number(text.substr(slash + 1)));
  if (denominator == 0) return fail(EntryError::invalid(text));
  return numerator / denominator;
}

EntryResult<double> parse_ratio(std::string_view text) {
  text = trim(text);
  const auto colon = text.find(':');
  if (colon == text.npos) return parse_number(text);
  const double rise = QM_TRY(parse_number(text.substr(0, colon)));
  const double run = QM_TRY(parse_number(text.substr(colon + 1)));
  if (!(rise > 0)) return fail(EntryError::invalid(text));
  // "2:3" is a rise of 2 over a run of 3 and gives 1.5; a text without a colon is taken as the
  // finished ratio.
  return run / rise;
}

std::optional<double> parse_batter(std::string_view text) {
  const EntryResult<double> ratio = parse_ratio(text);
  if (!ratio || !std::isfinite(*ratio) || !is_batter_ratio(*ratio)) return std::nullopt;
  return *ratio;
}

EntryResult<std::uint32_t> parse_count(std::string_view text) {
  text = trim(text);
  const auto count = parse_u64(text);
  // `front()` needs a text that is not empty, so the parse is tested first. The digit test refuses
  // a leading sign, and the size test refuses eleven digits even if they are mostly zeros.
  if (!count || text.size() > kMaxCountDigits || !is_ascii_digit(text.front())) return fail(EntryError::invalid(text));
  // Ten digits can still be too many: 4294967296 is reported as out of range, not as invalid.
  if (*count > std::numeric_limits<std::uint32_t>::max()) return fail(EntryError{EntryError::Kind::OutOfRange});
  return static_cast<std::uint32_t>(*count);
}

std::optional<LengthUnit> parse_unit(std::string_view text) {
  // The whole name must match, so " Feet " is found. "km" and "yd" are not: they work only as
  // suffixes of a length.
  const auto found = std::ranges::find(kUnitNames, ascii_lower(trim(text)), &Word<LengthUnit>::text);
  return found == std::end(kUnitNames) ? std::nullopt : std::optional(found->value);
}

EntryResult<double> parse_length(std::string_view text, LengthUnit unit) {
  text = QM_TRY(trimmed_entry(text));
  // The limit is applied after the conversion, so it is in inches whatever unit was typed.
  return within(kMaxCoordinate, QM_TRY(parse_inches(text, unit)));
}

EntryResult<double> parse_angle(std::string_view text) {
  text = QM_TRY(trimmed_entry(text));
  if (const auto colon = text.find(':'); colon != text.npos) {
    const double rise = QM_TRY(parse_fraction(text.substr(0, colon)));
    const double run = QM_TRY(parse_fraction(text.substr(colon + 1)));
    // A slope of 0:0 has no direction. A zero run alone is fine, since `atan2` gives 90 degrees
    // for "1:0"; "1:1" gives 45.
    if (rise == 0 && run == 0) return fail(EntryError::invalid(text));
    return to_degrees(std::atan2(rise, run));
  }
  const std::string lower = ascii_lower(text);
  std::string_view number = lower;
  // Either suffix may be left out; "45 deg", "45°" and "45" are all 45 degrees.
  if (!drop_suffix(number, "deg")) drop_suffix(number, "°");
  return within(kMaxDegrees, QM_TRY(parse_fraction(number)));
}

}  // namespace qm
