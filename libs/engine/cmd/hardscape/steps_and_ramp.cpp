// Flights of steps and ramps along a path over the terrain, with the ground graded to their pitch.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/cmd/hardscape/hardscape.h"
#include "engine/cmd/hardscape_args.h"
#include "engine/cmd/terrain_args.h"
#include "engine/command.h"
#include "engine/editing/hardscape_element.h"
#include "engine/editing/sculpt_stroke.h"
#include "engine/editing/terrain_grading.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/garden/hardscape/steps.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Lengths here are inches: 150 / 25.4 = 5.9055.
constexpr double kDefaultThickness = 5.905511811023622;    // 150 mm
// 100 / 12 = 8.333.
constexpr double kDefaultMaxSlope = 8.333333333333334;     // 1:12, in percent
constexpr double kRampSpacing = 19.68503937007874;         // 500 mm between sections
constexpr double kDefaultTargetRiser = 5.905511811023622;  // 150 mm
// Lower bound for lengths used as divisors, so a path without length does not divide by zero.
constexpr double kMinLength = 0.001;
constexpr double kEndsReach = 1;  // only the ground under the path's ends is read before grading

/// Grades the band under the element to heights along its path, one for each of the path's points.
EngineResult<GradedVolumes> grade_corridor(Session& session, const PathOnTerrain& ground, double half_width,
                                           std::vector<double> heights, double batter, std::string_view label) {
  // The heights must match the path's points in number and order. Both callers fill them from the
  // path's stations, one entry for each.
  const GradingPad pad = QM_TRY(checked_grading_pad(path_band_outline(ground.path, half_width),
                                                    PathProfile{.path = ground.path, .heights = std::move(heights)}));
  return grade_in_frame(session, ground.frame, std::span(&pad, 1), batter, label);
}

/// Builds the element's solid from its sections and places it as the terrain is, selected.
EngineResult<InstanceId> place_element(Session& session, const PathOnTerrain& ground,
                                       std::span<const WallSection> sections, double half_width, MaterialId material,
                                       std::string_view name, const GardenInfo& info) {
  // The solid is centred on the path, with half the width on either side.
  const TerrainMesh solid =
      QM_TRY(wall_from_sections(ground.path, sections, false, {.front_material = material}, half_width));
  const HardscapeElement made = QM_TRY(build_hardscape_element(session, ground.frame, name, solid, info));
  // Comes last, so a solid or element that fails to build returns before the selection is touched.
  commit_change(session, {.instances = {made.instance}});
  return made.instance;
}

// Takes the heights at the path's two ends, plans the flight between them, grades the band to a
// straight pitch and then sets the steps on it. The end heights are read before grading and are
// not read again, so the flight keeps the levels it was planned for.
CommandResult garden_steps(Session& session, const Args& args) {
  PathOnTerrain ground = QM_TRY(path_over_terrain(session, args, kEndsReach));
  if (ground.start_height > ground.end_height) {
    // The flight climbs along the path, whichever way it was drawn.
    std::vector<Vec2> reversed(ground.path.points.rbegin(), ground.path.points.rend());
    // Rebuilding the polyline gives stations counted from the new start; reversing the points
    // alone would leave the old ones.
    ground.path = QM_TRY(plan_polyline(reversed));
    // Has to go with the reversed path: 30 to 10 becomes 10 to 30 and the rise is +20. Equal
    // heights leave the path as drawn.
    std::swap(ground.start_height, ground.end_height);
  }
  const TerrainFrame& frame = ground.frame;
  const double width = QM_TRY(arg_local_positive(args, frame, "width", kDefaultStepsWidth, Lying::Plan));
  // Rules that the caller leaves out keep the defaults of this type.
  StepsSettings rules;
  if (const std::optional<double> riser = QM_TRY(args.optional_length("max_riser"))) {
    rules.max_riser = transform_length(frame, QM_TRY(arg_positive(args, "max_riser", *riser)), Lying::Upright);
    // The target may not exceed the limit: a `max_riser` of 5 inches lowers it to 5, while 7.48
    // leaves it at 5.91.
    rules.target_riser = std::min(rules.max_riser, kDefaultTargetRiser);
  }
  if (const std::optional<double> tread = QM_TRY(args.optional_length("min_tread"))) {
    rules.min_tread = transform_axis_scale(frame, QM_TRY(arg_positive(args, "min_tread", *tread)));
  }
  // Left empty, it lets plan_steps choose the number from the rules.
  std::optional<std::uint32_t> count;
  if (const std::optional<std::uint64_t> given = QM_TRY(args.optional_count("count"))) {
    // Checked before the cast, which would otherwise wrap: 4294967296 would become 0.
    if (*given > std::numeric_limits<std::uint32_t>::max()) return args.invalid("`count` is too large");
    count = static_cast<std::uint32_t>(*given);
  }
  const double batter = QM_TRY(arg_batter(args));
  const double base = ground.start_height;
  // Not negative here, because the path was turned to climb.
  const double rise = ground.end_height - base;
  const double run = ground.path.stations.back();
  const StepsPlan plan = QM_TRY(plan_steps(rules, count, rise, run));
  const MaterialId material = QM_TRY(lookup_material_arg(session, args, "material", "Paving Slabs"));

  GradedVolumes moved;
  // Grading can be switched off; the steps are then built at the same heights over untouched
  // ground.
  if (QM_TRY(args.flag_or("grade", true))) {
    std::vector<double> heights;
    // A straight line from base to top, not the stepped shape: with rise 30 and run 120, station
    // 40 lies 10 above the base.
    for (const double s : ground.path.stations) heights.push_back(base + rise * s / std::max(run, kMinLength));
    moved = QM_TRY(grade_corridor(session, ground, width / 2, std::move(heights), batter, "Steps"));
  }
  // Built from the plan and the base alone, so the grading just done does not affect the steps.
  const std::vector<WallSection> sections = steps_profile(ground.path, plan, base);
  const StepsInfo info{.count = plan.count, .riser = plan.riser, .tread = plan.tread, .width = width, .length = run};
  const InstanceId group = QM_TRY(place_element(session, ground, sections, width / 2, material, "Steps", info));

  // Risers stand by the group's height scale, treads lie along the flight.
  const double riser_seen = plan.riser * frame_height_scale(frame);
  // The tread is stretched by the ratio of the path's length in the open context to its local
  // length: 100 seen as 200 turns a tread of 11 into 22.
  const double tread_seen =
      plan.tread * open_context_length(frame, ground.path.points, false) / std::max(run, kMinLength);
  // The step rule is two risers plus one tread, as seen in the open context: 2 × 0.15 + 0.33 =
  // 0.63 m.
  return Json{{"group", id_text(group)},
              {"count", plan.count},
              {"riser_m", number_to_json(riser_seen / kInchesPerMeter)},
              {"tread_m", number_to_json(tread_seen / kInchesPerMeter)},
              {"step_rule_m", number_to_json((2 * riser_seen + tread_seen) / kInchesPerMeter)},
              {"warnings", plan.warnings},
              {"cut_m3", number_to_json(open_context_cubic_metres(frame, moved.cut))},
              {"fill_m3", number_to_json(open_context_cubic_metres(frame, moved.fill))}};
}

// Unlike the steps, a ramp keeps the direction in which it was drawn, so its rise and slope are
// negative when it descends. The slope limit is checked before the terrain is graded, so a ramp
// that is too steep leaves the ground as it was.
CommandResult garden_ramp(Session& session, const Args& args) {
  const PathOnTerrain ground = QM_TRY(path_over_terrain(session, args, kEndsReach));
  const TerrainFrame& frame = ground.frame;
  const double width = QM_TRY(arg_local_positive(args, frame, "width", kDefaultStepsWidth, Lying::Plan));
  const double thickness = QM_TRY(arg_local_positive(args, frame, "thickness", kDefaultThickness, Lying::Upright));
  const Json* limit = args.find("max_slope");
  // A value that is not a number becomes NaN, which fails the range test below and gets the same
  // message as one out of range.
  const double max_slope = !limit ? kDefaultMaxSlope : limit->is_number() ? limit->get<double>() : std::nan("");
  if (!(max_slope > 0 && max_slope <= 100)) return args.invalid("`max_slope` must be a percentage between 0 and 100");
  const double batter = QM_TRY(arg_batter(args));
  const double base = ground.start_height;
  const double rise = ground.end_height - base;
  const double run = ground.path.stations.back();
  // This slope shapes the ground and the solid in the terrain's frame.
  const double slope = rise / std::max(run, kMinLength);
  const double run_seen = open_context_length(frame, ground.path.points, false);
  const double rise_seen = rise * frame_height_scale(frame);
  // The limit applies to the slope as the open context sees it, which differs from the local one
  // when the frame scales heights and lengths differently.
  const double slope_seen = rise_seen / std::max(run_seen, kMinLength);
  // The small allowance lets a ramp exactly at the limit pass despite rounding. The absolute value
  // makes the limit hold for descending ramps too.
  if (std::abs(slope_seen) * 100 > max_slope + 1e-9) {
    // The suggested length is the rise divided by the allowed slope: 10 inches at 8.333 percent
    // needs 120 inches, shown as 3.05 m.
    return failed("the ramp would slope {:.1f} % (at most {:.1f} %): lengthen the path to at least {:.2f} m",
                  std::abs(slope_seen) * 100, max_slope, std::abs(rise_seen) / (max_slope / 100) / kInchesPerMeter);
  }
  const MaterialId material = QM_TRY(lookup_material_arg(session, args, "material", "Paving Slabs"));

  GradedVolumes moved;
  if (QM_TRY(args.flag_or("grade", true))) {
    std::vector<double> heights;
    // The ground is graded to the ramp's underside, hence the thickness taken off; the slab then
    // fills the gap up to the walking surface.
    for (const double s : ground.path.stations) heights.push_back(base + slope * s - thickness);
    moved = QM_TRY(grade_corridor(session, ground, width / 2, std::move(heights), batter, "Ramp"));
  }
  // The solid is sectioned at its own spacing, while the grading above needs only the path's
  // points.
  const std::vector<double> stations = QM_TRY(path_stations(ground.path, 0, run, {}, kRampSpacing));
  std::vector<WallSection> sections;
  for (const double s : stations) {
    const double top = base + slope * s;
    // The thickness is measured upright. Base 100, slope 0.05 and station 200 give a top of 110
    // and, with a thickness of 6, a bottom of 104.
    sections.push_back({.station = s, .bottom = top - thickness, .top_before = top, .top_after = top});
  }
  // Stored as a fraction in the terrain's frame, whereas the reply gives a percentage in the open
  // context.
  const RampInfo info{.width = width, .length = run, .slope = slope};
  const InstanceId group = QM_TRY(place_element(session, ground, sections, width / 2, material, "Ramp", info));

  // `slope_percent` keeps its sign, so a ramp that falls along its path reports a negative value.
  return Json{{"group", id_text(group)},
              {"slope_percent", number_to_json(slope_seen * 100)},
              {"length_m", number_to_json(run_seen / kInchesPerMeter)},
              {"cut_m3", number_to_json(open_context_cubic_metres(frame, moved.cut))},
              {"fill_m3", number_to_json(open_context_cubic_metres(frame, moved.fill))}};
}

}  // namespace

// The docs state the defaults in words, some of them set by constants above, so the two have to be
// changed together.
CommandList steps_and_ramp_commands() {
  return {
      {.id = kGardenStepsCommand,
       .label = "Steps",
       .menu = {"Draw", "Garden", "Steps"},
       .doc = R"({"path": [[x,y,z], …] (plan path; the steps rise towards its higher end), "terrain"?: "i3", )"
              R"("width"?: length (default 1.2 m), "count"?: n (default: risers near 150 mm, at most "max_riser", )"
              R"(treads at least "min_tread"), "max_riser"?: length (190 mm), "min_tread"?: length (280 mm), )"
              R"("batter"?: 2 | "1:2", "grade"?: true, "material"?: name (Paving Slabs)} — a flight of steps with )"
              R"(the terrain graded to its pitch → {"group", "count", "riser_m", "tread_m", "step_rule_m", )"
              R"("warnings", "cut_m3", "fill_m3"})",
       .run = garden_steps,
       .changes_model = true},
      {.id = kGardenRampCommand,
       .label = "Ramp",
       .menu = {"Draw", "Garden", "Ramp"},
       .doc = R"({"path": [[x,y,z], …], "terrain"?: "i3", "width"?: length (1.2 m), "thickness"?: length )"
              R"((150 mm), "max_slope"?: percent (8.33 = 1:12), "batter"?: 2 | "1:2", "grade"?: true, )"
              R"("material"?: name (Paving Slabs)} — a ramp from the ground at the path's start to the ground at )"
              R"(its end, the terrain graded under it → {"group", "slope_percent", "length_m", "cut_m3", "fill_m3"})",
       .run = garden_ramp,
       .changes_model = true},
  };
}

}  // namespace qm
