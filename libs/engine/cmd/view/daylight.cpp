// Shadows, fog, and the place on earth that fixes the sun.

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "base/number_text.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "io/records/values.h"
#include "model/garden/plant_definitions.h"
#include "model/view/sanitize.h"
#include "model/view/sun.h"

namespace qm {
namespace {

// Reads and changes a model's shadows, fog and place on earth, and reports the sun that follows
// from shadows and place together. The two settings commands copy the current values, lay the
// given arguments over the copy and store it in one assignment at the end, so a bad argument
// leaves the model as it was. Both ways of changing the place go through `store_location`, which
// also rebuilds the plants when their season shifts. Values pass through a `sanitize_` function
// before they are stored.
Json sun_json(const Rendering& rendering) {
  const SunPosition sun = shadow_sun_position(rendering.shadows, rendering.location);
  return {{"elevation", number_to_json(sun.altitude)},
          {"azimuth", number_to_json(sun.azimuth)},
          {"direction", sun.direction},
          {"up", sun.altitude > 0}};
}

// Adds derived forms to the stored settings: month 6, day 1 and 570 minutes give "06-01" and
// "09:30".
Json shadows_with_sun_json(const Rendering& rendering) {
  const ShadowSettings& shadows = rendering.shadows;
  Json answer = shadows_to_json(shadows);
  answer["date"] = fmt::format("{:02}-{:02}", shadows.month, shadows.day);
  answer["time"] = fmt::format("{:02}:{:02}", shadows.minutes / 60, shadows.minutes % 60);
  answer["day_of_year"] = shadow_day_of_year(shadows);
  answer["sun"] = sun_json(rendering);
  return answer;
}

// Takes the whole `Rendering` because the sun depends on the date and time in the shadow settings
// as well as on the place.
Json location_with_sun_json(const Rendering& rendering) {
  Json answer = location_to_json(rendering.location);
  answer["sun"] = sun_json(rendering);
  return answer;
}

// Both bounds are allowed. The fallback goes through the same test as a given value, so it has to
// lie in the range too.
EngineResult<std::uint64_t> count_within(const Args& args, std::string_view key, std::uint64_t fallback,
                                         std::uint64_t least, std::uint64_t most) {
  const std::uint64_t count = QM_TRY(args.count_or(key, fallback));
  if (count < least || count > most) return args.invalid("`{}` must be {}…{}", key, least, most);
  return count;
}

/// A number from 0 to `whole`.
EngineResult<double> share_or(const Args& args, std::string_view key, double fallback, int whole) {
  const double share = QM_TRY(args.number_or(key, fallback));
  // NaN fails the comparison and so ends in the error below.
  if (share >= 0 && share <= whole) return share;
  return args.invalid("`{}` must be 0…{}, got {}", key, whole, number_text(share));
}

// Rounds to the nearest whole percent, so 49.6 becomes 50. `share_or` has already limited the
// value to 0…100, which fits the narrow type.
EngineResult<std::uint8_t> percent_or(const Args& args, std::string_view key, std::uint8_t fallback) {
  return static_cast<std::uint8_t>(std::lround(QM_TRY(share_or(args, key, fallback, 100))));
}

/// Each way to give the date overrides those before it.
EngineResult<> read_date(const Args& args, ShadowSettings& shadows) {
  // Starting from the stored date lets a caller give just the day and keep the month.
  MonthDay date{shadows.month, shadows.day};
  if (const auto text = QM_TRY(args.optional_text("date"))) {
    const auto parsed = parse_month_day(*text);
    if (!parsed) return args.must_be("date", "MM-DD");
    date = *parsed;
  }
  // The parsed `date` is now the fallback for `month` and `day`: "06-21" together with `day` 5
  // ends as 5 June.
  shadows.month = static_cast<std::uint8_t>(QM_TRY(count_within(args, "month", date.month, 1, 12)));
  shadows.day = static_cast<std::uint8_t>(QM_TRY(count_within(args, "day", date.day, 1, 31)));
  if (const auto day = QM_TRY(args.optional_count("day_of_year"))) {
    // The last day of a leap year passes for 31 December.
    if (*day < 1 || *day > 366) return args.invalid("`day_of_year` must be 1…365");
    set_shadow_day_of_year(shadows, static_cast<int>(*day));
  }
  return {};
}

// A given `time` replaces the fallback for `minutes`, so `minutes` wins when both are there:
// "09:30" alone gives 570, and with `minutes` 600 the answer is 600.
EngineResult<std::uint16_t> minutes_or(const Args& args, std::uint16_t minutes) {
  if (const auto text = QM_TRY(args.optional_text("time"))) {
    const auto parsed = parse_time_of_day(*text);
    if (!parsed) return args.must_be("time", "HH:MM");
    minutes = *parsed;
  }
  return static_cast<std::uint16_t>(QM_TRY(count_within(args, "minutes", minutes, 0, kLastMinuteOfDay)));
}

CommandResult shadow_settings(Session& session, const Args& args) {
  // The current values are the fallbacks for arguments left out, and the helpers would refuse a
  // fallback out of range, so they are sanitized on the way in as well.
  ShadowSettings shadows = sanitize_shadows(session.model.rendering.shadows);
  shadows.enabled = QM_TRY(args.flag_or("enabled", shadows.enabled));
  QM_TRY(read_date(args, shadows));
  shadows.minutes = QM_TRY(minutes_or(args, shadows.minutes));
  shadows.light = QM_TRY(percent_or(args, "light", shadows.light));
  shadows.dark = QM_TRY(percent_or(args, "dark", shadows.dark));
  shadows.on_faces = QM_TRY(args.flag_or("on_faces", shadows.on_faces));
  shadows.on_ground = QM_TRY(args.flag_or("on_ground", shadows.on_ground));
  shadows.from_edges = QM_TRY(args.flag_or("from_edges", shadows.from_edges));
  shadows.use_sun_for_shading = QM_TRY(args.flag_or("use_sun_for_shading", shadows.use_sun_for_shading));
  model_mut(session).rendering.shadows = sanitize_shadows(shadows);
  // Answers from the model, not from the local copy, so the caller sees what `sanitize_shadows`
  // made of the request.
  return shadows_with_sun_json(session.model.rendering);
}

CommandResult fog_settings(Session& session, const Args& args) {
  FogSettings fog = sanitize_fog(session.model.rendering.fog);
  fog.enabled = QM_TRY(args.flag_or("enabled", fog.enabled));
  // `start` and `end` are fractions, each tested against 0…1 by itself.
  fog.start = QM_TRY(share_or(args, "start", fog.start, 1));
  fog.end = QM_TRY(share_or(args, "end", fog.end, 1));
  fog.use_background = QM_TRY(args.flag_or("use_background", fog.use_background));
  // Without `color` the old colour stays; a value that can't be parsed is an error and changes
  // nothing.
  if (const Json* value = args.find("color")) {
    const auto colour = parse_colour(*value);
    if (!colour) return args.must_be("color", R"("#rrggbb" or [r,g,b])");
    fog.color = *colour;
  }
  model_mut(session).rendering.fog = sanitize_fog(fog);
  return fog_to_json(session.model.rendering.fog);
}

// Looks for the key first, so that the 0 passed to `number_or` can't stand in for a missing
// coordinate; 0 is a real latitude and longitude.
EngineResult<double> required_degrees(const Args& args, std::string_view key, std::string_view towards) {
  if (!args.has(key)) return args.invalid("`{}` (degrees {}) is required", key, towards);
  return args.number_or(key, 0);
}

// Both ends are allowed, so 90 and −90 pass as latitudes. NaN fails the comparison and is refused.
EngineResult<> require_within(const Args& args, std::string_view key, double degrees, int limit) {
  if (std::abs(degrees) <= limit) return {};
  return args.invalid("`{0}` must be −{1}…{1}, got {2}", key, limit, number_text(degrees));
}

/// Plants show the seasons of their hemisphere, so they grow again when it changes.
CommandResult store_location(Session& session, const GeoLocation& location) {
  // Must be taken before the location is overwritten, since the test below compares the season
  // under the old place with that under the new one.
  const int season_before = season_month(session.model.garden_time, session.model.rendering.location);
  model_mut(session).rendering.location = sanitize_location(location);
  // Skips the rebuild when the season month is unchanged.
  if (season_month(session.model.garden_time, session.model.rendering.location) != season_before) {
    QM_TRY(rebuild_plant_definitions(model_mut(session)));
  }
  return location_with_sun_json(session.model.rendering);
}

// Builds a fresh location instead of patching the old one: without `name` the name becomes empty,
// and without `time_zone` the zone is worked out anew. Only `north_angle` is carried over when
// left out.
CommandResult add_location(Session& session, const Args& args) {
  // A full turn of 360° in 24 hours.
  constexpr double kDegreesPerHour = 15;
  GeoLocation place{.is_set = true};
  place.latitude = QM_TRY(required_degrees(args, "latitude", "north"));
  place.longitude = QM_TRY(required_degrees(args, "longitude", "east"));
  QM_TRY(require_within(args, "latitude", place.latitude, 90));
  QM_TRY(require_within(args, "longitude", place.longitude, 180));
  place.north_angle = QM_TRY(args.number_or("north_angle", session.model.rendering.location.north_angle));
  // Written as a negation so that NaN is refused; the time zone test below does the same.
  if (!(std::abs(place.north_angle) <= 360)) return args.invalid("`north_angle` must be −360…360");
  // The nearest whole hour by longitude: 100° gives 100 / 15 = 6.67 and so 7, and −70° gives −4.67
  // and so −5. Longitudes within ±180 keep this in −12…12, inside the range tested below.
  const auto solar_zone = static_cast<double>(std::lround(place.longitude / kDegreesPerHour));
  place.time_zone = QM_TRY(args.number_or("time_zone", solar_zone));
  if (!(place.time_zone >= -12 && place.time_zone <= 14)) return args.invalid("`time_zone` must be −12…14 hours");
  place.name = QM_TRY(args.text_or("name", ""));
  return store_location(session, place);
}

// A default `GeoLocation` takes the same path as a new one, so clearing can rebuild the plants
// too.
CommandResult clear_location(Session& session, const Args&) { return store_location(session, {}); }

CommandResult geo_location(Session& session, const Args&) { return location_with_sun_json(session.model.rendering); }

}  // namespace

// Only `geo_location` leaves out `changes_model`, as it is the only one here that just reads.
CommandList daylight_commands() {
  return {
      {.id = "shadows",
       .label = "Shadow Settings",
       .doc = R"({"enabled"?, "date"?: "MM-DD", "time"?: "HH:MM", "month"?, "day"?, "day_of_year"?, "minutes"?, )"
              R"("light"?: 0..100, "dark"?: 0..100, "on_faces"?, "on_ground"?, "from_edges"?, )"
              R"("use_sun_for_shading"?} — returns the settings and the sun (elevation, azimuth, direction))",
       .run = shadow_settings,
       .changes_model = true},
      {.id = "fog_settings",
       .label = "Fog Settings",
       .doc = R"({"enabled"?, "start"?: 0..1, "end"?: 0..1 (fractions of the distance to the farthest point), )"
              R"("use_background"?, "color"?})",
       .run = fog_settings,
       .changes_model = true},
      {.id = "add_location",
       .label = "Add Location",
       .menu = {"File", "Geo-location", "Add Location"},
       .doc = R"({"latitude": deg N, "longitude": deg E, "name"?, "north_angle"?: deg, "time_zone"?: hours from UTC})",
       .run = add_location,
       .changes_model = true},
      {.id = "clear_location",
       .label = "Clear Location",
       .menu = {"File", "Geo-location", "Clear Location"},
       .doc = "{}",
       .run = clear_location,
       .changes_model = true},
      {.id = "geo_location", .label = "Geo-location", .doc = "{} — returns the location", .run = geo_location},
  };
}

}  // namespace qm
