/*
 * Works out where the sun stands for a place, a day and a clock time, and converts between dates,
 * days of the year and typed text. Shadow settings go through shadow_day_of_year into
 * sun_position, which turns clock time into solar time, then into altitude and azimuth, and last
 * into a vector in model coordinates. The date functions share one table of month lengths, in
 * which February has 28 days.
 */
#include "model/view/sun.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "model/core/finite_clamp.h"
#include "model/view/sanitize.h"

namespace qm {
namespace {

constexpr std::array kMonthLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysInYear = 365;
constexpr std::size_t kMaxTextBytes = 16;

// Spencer's Fourier series, of the time of year `g` in radians.

/// How many minutes a sundial runs ahead of mean solar time.
double equation_of_time(double g) {
  return 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) - 0.014615 * std::cos(2 * g) -
                   0.040849 * std::sin(2 * g));
}

/// Radians north of the equator.
double solar_declination(double g) {
  return 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
         0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
}

// The horizontal part has length cos(altitude) and is split into east and north, then turned
// clockwise by the north angle. With north_deg 90, a sun due north on the horizon comes out as (1,
// 0, 0).
Vec3 direction_towards(double altitude_deg, double azimuth_deg, double north_deg) {
  const double altitude = to_radians(altitude_deg);
  const double east = std::cos(altitude) * std::sin(to_radians(azimuth_deg));
  const double north = std::cos(altitude) * std::cos(to_radians(azimuth_deg));
  const double c = std::cos(to_radians(north_deg));
  const double s = std::sin(to_radians(north_deg));
  return vec3_normalize_checked({c * east + s * north, c * north - s * east, std::sin(altitude)}).value_or(kUnitZ);
}

/// The whole number in `text`, if it lies from `low` to `high`.
std::optional<int> number_within(std::string_view text, unsigned low, unsigned high) {
  const auto number = parse_u64(trim(text));
  if (!number || *number < low || *number > high) return std::nullopt;
  return static_cast<int>(*number);
}

}  // namespace

SunPosition sun_position(int day_of_year, const GeoLocation& location, double hours) {
  const GeoLocation place = sanitize_location(location);
  hours = finite_clamp(hours, 0, 24, 12);
  // Day 366 is allowed here: its 365 days past make a full turn, which gives the same sun as day
  // 1.
  const int days_past = std::clamp(day_of_year, 1, kDaysInYear + 1) - 1;
  const double time_of_year = kTau / kDaysInYear * (days_past + (hours - 12) / 24);
  const double declination = solar_declination(time_of_year);
  // Four minutes of time pass per degree of longitude. At longitude 15 in time zone 1 the two
  // corrections, +60 and -60, cancel, and noon differs from solar noon only by the equation of
  // time.
  const double solar_minutes = 60 * hours + equation_of_time(time_of_year) + 4 * place.longitude - 60 * place.time_zone;
  const double hour_angle = to_radians(solar_minutes / 4 - 180);
  const double latitude = to_radians(place.latitude);

  const double cos_zenith =
      std::cos(latitude) * std::cos(declination) * std::cos(hour_angle) + std::sin(latitude) * std::sin(declination);
  // Rounding can push the cosine just past 1, where acos gives NaN.
  const double altitude = 90 - to_degrees(std::acos(std::clamp(cos_zenith, -1.0, 1.0)));
  const double from_south = std::atan2(
      std::sin(hour_angle), std::sin(latitude) * std::cos(hour_angle) - std::tan(declination) * std::cos(latitude));
  // atan2 measures from south, from -180 to 180 degrees; the half turn makes it run from north,
  // and fmod folds 360 back to 0.
  const double azimuth = std::fmod(to_degrees(from_south + kPi), 360);
  return {altitude, azimuth, direction_towards(altitude, azimuth, place.north_angle)};
}

SunPosition shadow_sun_position(const ShadowSettings& shadows, const GeoLocation& location) {
  return sun_position(shadow_day_of_year(shadows), location, std::min(shadows.minutes, kLastMinuteOfDay) / 60.0);
}

int days_in_month(int month) { return kMonthLengths[std::clamp(month, 1, 12) - 1]; }

int shadow_day_of_year(const ShadowSettings& shadows) {
  // Clamped to the month first, so February 31 counts as February 28, day 59.
  int day = std::clamp<int>(shadows.day, 1, days_in_month(shadows.month));
  for (int month = 1; month < std::min<int>(shadows.month, 12); ++month) day += days_in_month(month);
  return day;
}

void set_shadow_day_of_year(ShadowSettings& shadows, int day_of_year) {
  int day = std::clamp(day_of_year, 1, kDaysInYear);
  // Day 60 leaves 29 after January and 1 after February: March 1. The clamp to 365 ends the loop
  // in December at the latest.
  for (shadows.month = 1; day > days_in_month(shadows.month); ++shadows.month) day -= days_in_month(shadows.month);
  shadows.day = static_cast<std::uint8_t>(day);
}

std::optional<MonthDay> parse_month_day(std::string_view text) {
  text = trim(text);
  const auto separator = text.find_first_of("-/");
  if (text.size() > kMaxTextBytes || separator == text.npos) return std::nullopt;
  const auto month = number_within(text.substr(0, separator), 1, 12);
  if (!month) return std::nullopt;
  const auto day = number_within(text.substr(separator + 1), 1, days_in_month(*month));
  if (!day) return std::nullopt;
  return MonthDay{static_cast<std::uint8_t>(*month), static_cast<std::uint8_t>(*day)};
}

std::optional<std::uint16_t> parse_time_of_day(std::string_view text) {
  text = trim(text);
  if (text.size() > kMaxTextBytes) return std::nullopt;
  if (const auto colon = text.find(':'); colon != text.npos) {
    const auto hour = number_within(text.substr(0, colon), 0, 23);
    const auto minute = number_within(text.substr(colon + 1), 0, 59);
    if (!hour || !minute) return std::nullopt;
    return *hour * 60 + *minute;
  }
  const auto hours = parse_double(text);
  // An empty optional compares below 0.0 and NaN fails both tests, so the negated form refuses
  // unreadable text as well.
  if (!(hours >= 0.0 && hours < 24.0)) return std::nullopt;
  // 23.999 hours round to 1440 minutes, which is the next midnight, hence the cap.
  return std::min<long>(std::lround(*hours * 60), kLastMinuteOfDay);
}

}  // namespace qm
