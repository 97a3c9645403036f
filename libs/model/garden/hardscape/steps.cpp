/*
 * Chooses the number of steps for a rise and a run, then lays the flight out as sections of a
 * solid along a path. plan_steps fails on input that cannot make a flight and reports mere
 * discomfort as warnings in the plan. steps_profile takes the riser, tread and count from that
 * plan and does not check them against the path's length.
 */
#include "model/garden/hardscape/steps.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model/core/tolerances.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kMinRise = 1.1811023622047243;   // 30 mm
constexpr double kLongTread = 23.62204724409449;  // 600 mm
// The margin at both ends keeps rounding from raising a warning at exactly 600 or 700 mm.
constexpr double kMinPitch = 23.621047244094488;  // 600 mm, less 0.001 in
constexpr double kMaxPitch = 27.56005511811024;   // 700 mm, and 0.001 in

/// Whole millimetres, halves away from zero.
long long millimetres(double inches) { return std::llround(inches / kInchesPerMeter * 1000); }

}  // namespace

ModelResult<StepsPlan> plan_steps(const StepsSettings& settings, std::optional<std::uint32_t> count, double rise,
                                  double run) {
  // Comes first because comparisons with NaN are false and would let it through the checks below.
  if (!std::isfinite(rise) || !std::isfinite(run)) return fail(ModelError::non_finite());
  if (rise < kMinRise) {
    return fail(
        ModelError::not_allowed("the ground rises less than 3 cm along the path: draw a path or a ramp instead"));
  }
  if (run <= kTolerance) return fail(ModelError::degenerate("the path has no length"));
  StepsPlan plan;
  // A given count need not meet the riser and tread limits; breaking them only adds warnings
  // below.
  if (count) {
    if (*count < 1 || *count > kMaxSteps) return fail(ModelError::out_of_range());
    plan.count = *count;
  } else {
    // A rise of 40 and a run of 100 with the default settings need at least 6 steps (40 / 7.48 =
    // 5.35) and allow at most 9 (100 / 11.02 = 9.07). The target gives 40 / 5.91 = 6.77, so 7 are
    // chosen.
    const double fewest = std::max(std::ceil(rise / std::max(settings.max_riser, kTolerance)), 1.0);
    const double most = std::floor(run / std::max(settings.min_tread, kTolerance));
    // This also keeps std::clamp below valid, as it needs its lower bound not to exceed the upper.
    if (most < fewest) {
      return fail(
          ModelError::not_allowed("the path is too short for steps of this rise (each tread needs the minimum depth)"));
    }
    const double target = std::round(rise / std::max(settings.target_riser, kTolerance));
    const double chosen = std::clamp(target, fewest, most);
    // Checked while still a double, before the conversion to 32 bits could overflow.
    if (chosen > kMaxSteps) return fail(ModelError::limit_exceeded("steps"));
    plan.count = static_cast<std::uint32_t>(chosen);
  }
  plan.riser = rise / plan.count;
  plan.tread = run / plan.count;
  plan.pitch = plan.tread + 2 * plan.riser;
  if (plan.riser > settings.max_riser + kTolerance) {
    plan.warnings.push_back(
        fmt::format("risers of {} mm are higher than {} mm", millimetres(plan.riser), millimetres(settings.max_riser)));
  }
  if (plan.tread < settings.min_tread - kTolerance) {
    plan.warnings.push_back(fmt::format("treads of {} mm are shorter than {} mm", millimetres(plan.tread),
                                        millimetres(settings.min_tread)));
  }
  if (plan.tread > kLongTread) {
    plan.warnings.push_back(fmt::format("long treads ({} mm): consider landings or a ramp", millimetres(plan.tread)));
  }
  if (plan.pitch < kMinPitch || plan.pitch > kMaxPitch) {
    plan.warnings.push_back(
        fmt::format("2 × riser + tread is {} mm (comfortable steps: 600–700 mm)", millimetres(plan.pitch)));
  }
  return plan;
}

std::vector<WallSection> steps_profile(const PlanPath& path, const StepsPlan& plan, double base) {
  const auto n = static_cast<double>(std::max<std::uint32_t>(plan.count, 1));
  const double length = path.stations.empty() ? 0 : path.stations.back();
  // The whole rise spread over the path's length, so the underside climbs as a straight line
  // beneath the steps.
  const double slope = length > 0 ? plan.riser * n / length : 0;
  std::vector<double> step_stations;
  // Only the risers between the ends: the first stands at station 0, where the top already lies
  // one riser above `base`.
  for (std::uint32_t j = 1; j < plan.count; ++j) step_stations.push_back(j * plan.tread);
  // Without spacing nothing is subdivided, so the list never reaches the limit.
  const std::vector<double> stations = path_stations(path, 0, length, step_stations, 0).value_or(std::vector{0.0});
  std::vector<WallSection> sections;
  for (const double s : stations) {
    // The whole treads behind this station; the small addition keeps a station just short of a
    // step through rounding from falling to the tread before.
    const double k = std::clamp(std::floor(s / std::max(plan.tread, kTolerance) + 1e-6), 0.0, n);
    const double next = std::min(k + 1, n);
    WallSection section{.station = s, .bottom = base - plan.riser + slope * s};
    const bool on_step = std::ranges::any_of(step_stations, [&](double t) { return std::abs(s - t) <= kTolerance; });
    // Two tops at one station make the upright riser. With base 0, riser 6, tread 12, 4 steps and
    // a path 48 long, station 24 has k = 2, tops 12 and 18, and its bottom at -6 + 0.5 * 24 = 6.
    if (s > kTolerance && s < length - kTolerance && on_step) {
      section.top_before = base + k * plan.riser;
      section.top_after = base + next * plan.riser;
    } else if (s >= length - kTolerance) {
      section.top_before = section.top_after = base + n * plan.riser;
    } else {
      section.top_before = section.top_after = base + next * plan.riser;
    }
    sections.push_back(section);
  }
  return sections;
}

std::vector<Vec2> path_band_outline(const PlanPath& path, double half_width) {
  return ribbon_outline(path, half_width, -half_width);
}

}  // namespace qm
