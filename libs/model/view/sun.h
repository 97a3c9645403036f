#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "geom/vec.h"
#include "model/view/rendering.h"

namespace qm {

// The calendar has no leap years.

struct SunPosition {
  double altitude = 0;  ///< Degrees above the horizon.
  double azimuth = 0;   ///< Degrees clockwise from true north.
  Vec3 direction{};     ///< The unit vector towards the sun, in model coordinates.
};

/// The sun on day 1 to 366 of the year, at `hours` on the local clock. Values out of range are clamped.
SunPosition sun_position(int day_of_year, const GeoLocation& location, double hours);

/// The sun at the date and time of the shadow settings.
SunPosition shadow_sun_position(const ShadowSettings& shadows, const GeoLocation& location);

/// The length of month 1 to 12.
int days_in_month(int month);

/// The date of the shadow settings as day 1 to 365.
int shadow_day_of_year(const ShadowSettings& shadows);
void set_shadow_day_of_year(ShadowSettings& shadows, int day_of_year);

inline constexpr std::uint16_t kLastMinuteOfDay = 24 * 60 - 1;

struct MonthDay {
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  bool operator==(const MonthDay&) const = default;
};

/// Reads "12-31" or "3/7".
std::optional<MonthDay> parse_month_day(std::string_view text);

/// Reads "13:30" or "13.5" as minutes after midnight.
std::optional<std::uint16_t> parse_time_of_day(std::string_view text);

}  // namespace qm
