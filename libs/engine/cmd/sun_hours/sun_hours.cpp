// Sun hours: how many hours of direct sun reach the open ground of the garden and of each zone, left as a map.

#include <cmath>
#include <string>
#include <vector>

#include "engine/cmd/analysis_day.h"
#include "engine/cmd/garden_outline.h"
#include "engine/cmd/sun_hours/map_image.h"
#include "engine/cmd/sun_hours/sun_hours_grid.h"
#include "engine/cmd/sun_hours/sun_hours_map.h"
#include "engine/cmd/sun_hours/sun_hours_result.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "geom/polygon.h"
#include "json/json.h"
#include "model/core/attributes.h"
#include "model/garden/zones.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr std::string_view kCommand = "sun_hours";
// Both limits are widened by about a millionth of an inch, so that a length of exactly 0.25 m or 5
// m still passes after rounding in the conversion to inches.
constexpr double kMinSpacing = 9.842518685039371;  // 0.25 m, and a little
constexpr double kMaxSpacing = 196.8503947007874;  // 5 m, and a little
constexpr std::uint64_t kMinStep = 5, kMaxStep = 60;
// Hours a day: 6 or more is full sun, 3 up to but not including 6 is part sun, and less than 3 is
// shade. The bands do not overlap, so the three shares of the result add up to 1.
constexpr double kFullSun = 6, kPartSun = 3;

double hours_of(const SunHoursGrid& grid, std::uint64_t cell) {
  return cell < grid.hours.size() ? grid.hours[cell] : 0.0;
}

/// The share of `cells` whose hours pass `test`.
template <class Test>
double share_of_cells(const SunHoursGrid& grid, std::span<const std::uint64_t> cells, Test test) {
  std::size_t count = 0;
  for (const std::uint64_t cell : cells) count += test(hours_of(grid, cell)) ? 1 : 0;
  // `cells` must not be empty, or this is 0 / 0; the command returns before calling it when
  // nothing was measured.
  return static_cast<double>(count) / static_cast<double>(cells.size());
}

/// The measured hours of every zone at the root that has a measured cell inside its outline, in id order.
Json zone_sun_summaries(const Model& model, const SunHoursGrid& grid, std::span<const std::uint64_t> measured) {
  Json zones = Json::array();
  for (const auto& [id, instance] : model.root.instances) {
    const std::optional<ZoneEntry> zone = zone_entry(model, instance);
    if (!zone) continue;
    double sum = 0;
    std::size_t count = 0, full = 0;
    // Each zone goes through all the measured cells, so a cell whose centre lies in two
    // overlapping zones counts in both. Hours of 7, 5 and 6 give a mean of 6 and a full-sun share
    // of 2/3.
    for (const std::uint64_t cell : measured) {
      if (!ring_contains(zone->outline,
                         grid_cell_centre(grid.origin_x, grid.origin_y, grid.spacing, grid.columns, cell)))
        continue;
      const double hours = hours_of(grid, cell);
      sum += hours;
      ++count;
      full += hours >= kFullSun ? 1 : 0;
    }
    // A zone too small or narrow to hold a cell centre, or one that is wholly covered, is left
    // out, which also keeps the divisions below from being by zero.
    if (count == 0) continue;
    zones.push_back({{"name", zone->name},
                     {"kind", word_of(zone->kind)},
                     {"mean_hours", number_to_json(sum / static_cast<double>(count))},
                     {"full_sun", number_to_json(static_cast<double>(full) / static_cast<double>(count))}});
  }
  return zones;
}

// Reads and checks the arguments, measures, and makes the picture and the surface before
// build_sun_hours_map changes the model. A bad argument, a failed measurement or a failed encoding
// therefore returns with the earlier map still in place.
CommandResult sun_hours(Session& session, const Args& args) {
  const double spacing = QM_TRY(args.length_or("spacing", kInchesPerMeter));
  // Lengths are in inches here. The finite test is needed because NaN would pass both comparisons.
  if (!std::isfinite(spacing) || spacing < kMinSpacing || spacing > kMaxSpacing)
    return args.invalid("`spacing` is 0.25…5 m");
  // The default of 10 minutes gives 1440 / 10 = 144 sample times a day, and the work grows with
  // cells × samples × days.
  const std::uint64_t step = QM_TRY(args.count_or("step", 10));
  if (step < kMinStep || step > kMaxStep) return args.invalid("`step` is 5…60 minutes");
  const std::optional<std::string> when = QM_TRY(args.optional_text("when"));
  const AnalysisDay days = QM_TRY(parse_when(kCommand, when));
  const std::vector<Vec2> outline = QM_TRY(garden_outline(kCommand, session, args));
  const Json note = session.model.rendering.location.is_set
                        ? Json(nullptr)
                        : Json("the model has no geo-location: the sun of 51° N, 4° E is used (File ▸ Geo-location)");

  auto computed = compute_sun_hours(session.model, outline, days.days, spacing, static_cast<double>(step));
  // Reported as an invalid argument because the limits on cells and work are met by choosing a
  // larger `spacing` or `step`.
  if (!computed) return args.invalid("{}", computed.error());
  const SunHoursGrid& grid = *computed;
  // The cells with open ground, in rising index order. Presence is tested, not height, so ground
  // at height 0 counts. Cells outside the outline or covered by a building have no ground and so
  // do not pull down the means and shares, which divide by this list's size.
  std::vector<std::uint64_t> measured;
  for (std::uint64_t cell = 0; cell < grid.ground.size(); ++cell)
    if (grid.ground[cell]) measured.push_back(cell);
  // Guards the divisions by measured.size() here and in share_of_cells.
  if (measured.empty()) return args.invalid("no open ground in the garden to measure");

  double sum = 0;
  for (const std::uint64_t cell : measured) sum += hours_of(grid, cell);
  const double mean = sum / static_cast<double>(measured.size());
  const Json zones = zone_sun_summaries(session.model, grid, measured);

  // The grid's columns and rows go to both calls, since the encoder refuses a buffer that is not
  // columns × rows × 4 bytes.
  Bytes png = QM_TRY(
      encode_map_png(sun_hours_pixels(grid.columns, grid.rows, grid.ground, grid.hours), grid.columns, grid.rows));
  const TerrainMesh surface = QM_TRY(sun_hours_surface(grid, measured));
  const InstanceId map = QM_TRY(build_sun_hours_map(session, std::move(png), grid, mean, surface, days));
  // A zone for which zone_hours_entry yields nothing is missing from the stored attribute but
  // stays in the returned `zones`.
  AttrValue::List entries;
  for (const Json& zone : zones)
    if (std::optional<AttrValue> entry = zone_hours_entry(zone)) entries.push_back(std::move(*entry));
  // The attribute belongs to the definition, beside the "days" and "mean_hours" that
  // build_sun_hours_map has written there. The lookup finds the instance because that call has
  // just added it.
  const DefinitionId definition = session.model.root.instances.at(map).definition;
  QM_TRY(assign_attribute(model_mut(session).attributes, definition, kSunHoursDictionary, "zones",
                          AttrValue{std::move(entries)}));
  // Comes after the build, which may have erased an earlier map that was still selected.
  purge_selection(session);

  // Measured hours of 7, 6, 4 and 1 give full_sun 0.5, part_sun 0.25 and shade 0.25. The `note`
  // key is present even when the location is set, and is then null.
  return Json{{"group", id_text(map)},
              {"cells", measured.size()},
              {"spacing_m", number_to_json(spacing / kInchesPerMeter)},
              {"days", days.label},
              {"mean_hours", number_to_json(mean)},
              {"full_sun", number_to_json(share_of_cells(grid, measured, [](double h) { return h >= kFullSun; }))},
              {"part_sun",
               number_to_json(share_of_cells(grid, measured, [](double h) { return h >= kPartSun && h < kFullSun; }))},
              {"shade", number_to_json(share_of_cells(grid, measured, [](double h) { return h < kPartSun; }))},
              {"zones", zones},
              {"note", note}};
}

}  // namespace

// The ranges and defaults in the doc text are written out by hand, as they are in the error
// messages above, so a change to the spacing or step limits has to be made in each place.
CommandList sun_hours_commands() {
  return {
      {.id = "sun_hours",
       .label = "Sun Hours",
       .menu = {"Tools", "Garden", "Sun Hours"},
       .doc =
           R"({"when"?: "season" (the growing season: the mean of 21 April, 21 June and 21 August; default) | )"
           R"("spring" | "summer" | "autumn" | "winter" | "MM-DD" (one day), "spacing"?: length (cell size, default )"
           R"(1 m; 0.25…5 m), "outline"?: [[x,y,z], …] (default: the plot boundary, else the zones, else the )"
           R"(model), "step"?: minutes between sun positions (5…60, default 10)} — hours of direct sun on the )"
           R"(ground, the house, neighbours, trees and relief casting shade: a coloured map on the tag Sun hours )"
           R"((replacing the last one) → {"group", "cells", "mean_hours", "full_sun", "part_sun", "shade" (shares )"
           R"(of the garden), "zones": [{"name", "kind", "mean_hours", "full_sun"}], "days"})",
       .run = sun_hours,
       .changes_model = true},
  };
}

}  // namespace qm
