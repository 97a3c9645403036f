/*
 * Draws the shadow settings, a line on the sun's position and the location. Values are read from
 * the model's rendering in each frame, and changes are sent as arguments of the "shadows" command.
 * The time and date sliders run on plain numbers, so each has one function that turns the number
 * into text and one that reads typed text back.
 */
#include "ui/panels/shadows_panel.h"

#include <cmath>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "model/view/sun.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/buttons.h"
#include "ui/kit/grid_rows.h"
#include "ui/panels/location_window.h"
#include "ui/panels/setting_controls.h"

namespace qm::ui {
namespace {

// The last day the date slider reaches, which leaves no room for a leap day.
constexpr int kDaysInYear = 365;

// Clamps before rounding, so the text stays within the day: 630 gives "10:30", and a negative
// value gives "00:00".
std::string time_text(double minutes) {
  const long whole = std::lround(std::clamp<double>(minutes, 0, kLastMinuteOfDay));
  return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

std::string date_text(double day_of_year) {
  // A scratch object that only carries the day number over to month and day.
  ShadowSettings date;
  set_shadow_day_of_year(date, static_cast<int>(std::lround(day_of_year)));
  return fmt::format("{:02}-{:02}", date.month, date.day);
}

/// Two whole numbers as "10:30" or "06-21" are typed, with one separator between them.
std::optional<std::pair<int, int>> number_pair(std::string_view text, char separator) {
  // Spaces are allowed around the text and around each number, so " 10 : 30 " passes, while
  // "10:30:00" has three parts and is refused.
  const std::vector<std::string_view> parts = split(trim(text), separator);
  if (parts.size() != 2) return std::nullopt;
  const auto first = parse_u64(trim(parts[0])), second = parse_u64(trim(parts[1]));
  // This bound only keeps the casts to int in range; the callers check the real limits.
  if (!first || !second || *first > 1000 || *second > 1000) return std::nullopt;
  return std::pair{static_cast<int>(*first), static_cast<int>(*second)};
}

// Gives minutes since midnight: "10:30" is 10 * 60 + 30 = 630. "24:00" is refused, as hours end at
// 23.
std::optional<double> typed_time(std::string_view text) {
  const auto clock = number_pair(text, ':');
  if (!clock || clock->first > 23 || clock->second > 59) return std::nullopt;
  return clock->first * 60 + clock->second;
}

std::optional<double> typed_date(std::string_view text) {
  const auto date = number_pair(text, '-');
  // The range check must come before the casts below: `number_pair` lets 257 through, which would
  // wrap to 1 in eight bits.
  if (!date || date->first < 1 || date->first > 12 || date->second < 1 || date->second > 31) return std::nullopt;
  ShadowSettings settings;
  settings.month = static_cast<std::uint8_t>(date->first);
  settings.day = static_cast<std::uint8_t>(date->second);
  return shadow_day_of_year(settings);
}

std::string whole_text(double value) { return fixed_text(value, 0); }

std::string location_text(const GeoLocation& place) {
  if (!place.is_set) return "No location set (using a default)";
  // The + in the format always writes the sign, so a time zone of 2 reads "UTC+2".
  return fmt::format("{} ({:.2f}°, {:.2f}°, UTC{:+})", place.name.empty() ? "Location" : place.name, place.latitude,
                     place.longitude, place.time_zone);
}

void draw_display_toggles(kit::Ui& ui, const SettingControls& controls, const ShadowSettings& shadows) {
  controls.checkbox(ui, "On faces", "on_faces", shadows.on_faces);
  controls.checkbox(ui, "On ground", "on_ground", shadows.on_ground);
  controls.checkbox(ui, "From edges", "from_edges", shadows.from_edges);
  controls.checkbox(ui, "Use sun for shading", "use_sun_for_shading", shadows.use_sun_for_shading);
}

void draw_rows(kit::Ui& grid, const SettingControls& controls, const ShadowSettings& shadows) {
  controls.whole_slider_row(grid, "Time", "minutes", shadows.minutes,
                            {.max = kLastMinuteOfDay, .step = 1, .format = time_text, .parse = typed_time});
  // The model holds month and day, so the slider's day number is worked out anew in each frame.
  controls.whole_slider_row(grid, "Date", "day_of_year", shadow_day_of_year(shadows),
                            {.min = 1, .max = kDaysInYear, .step = 1, .format = date_text, .parse = typed_date});
  // Light and dark go through `slider_row`, which does not round what it sends; `whole_text` only
  // shapes what is shown.
  const kit::SliderOptions brightness{.max = 100, .step = 1, .format = whole_text};
  controls.slider_row(grid, "Light", "light", shadows.light, brightness);
  controls.slider_row(grid, "Dark", "dark", shadows.dark, brightness);
  stacked_field(grid, "Display", [&](kit::Ui& cell) { draw_display_toggles(cell, controls, shadows); });
}

}  // namespace

std::string sun_position_text(const Rendering& rendering) {
  const SunPosition sun = shadow_sun_position(rendering.shadows, rendering.location);
  // An altitude of exactly 0 counts as below the horizon.
  if (sun.altitude <= 0) return "The sun is below the horizon";
  return fmt::format("Sun {:.0f}° up, {:.0f}° from north", sun.altitude, sun.azimuth);
}

void shadows_panel(GuiApp& app, kit::Ui& ui) {
  const Rendering& rendering = app.session.model.rendering;
  const SettingControls controls(app, "shadows");
  controls.checkbox(ui, "Show shadows", "enabled", rendering.shadows.enabled);
  // The rows stay on show and can be edited while shadows are turned off.
  ui.grid("shadow_grid", [&](kit::Ui& grid) { draw_rows(grid, controls, rendering.shadows); });
  kit::note(ui, sun_position_text(rendering));
  kit::label(ui, location_text(rendering.location));
  if (kit::button(ui, "Add Location…")) after_drawing(app, open_location_form);
}

}  // namespace qm::ui
