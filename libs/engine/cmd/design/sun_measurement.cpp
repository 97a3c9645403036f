/*
 * Runs the sun-hours computation over an outline and repacks its grid as a `SunMeasurement`,
 * values unchanged.
 */
#include "engine/cmd/design/sun_measurement.h"

#include "engine/cmd/sun_hours/sun_hours_grid.h"

namespace qm::design {

std::optional<SunMeasurement> measure_garden_sun(const Model& model, std::span<const Vec2> outline,
                                                 std::span<const MonthDay> days, double spacing, double step) {
  auto grid = compute_sun_hours(model, outline, days, spacing, step);
  // The caller learns only that there is no measurement, not why.
  if (!grid) return std::nullopt;
  // `grid` stays non-const so that `hours` and `ground` can be moved out rather than copied.
  return SunMeasurement{.origin = {grid->origin_x, grid->origin_y},
                        .spacing = grid->spacing,
                        .cols = static_cast<std::size_t>(grid->columns),
                        .rows = static_cast<std::size_t>(grid->rows),
                        .hours = std::move(grid->hours),
                        .ground = std::move(grid->ground)};
}

}  // namespace qm::design
