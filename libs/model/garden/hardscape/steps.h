#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/core/model_error.h"
#include "model/plan/plan_path.h"
#include "model/terrain/solid_band.h"

// A flight of garden steps along a plan path: how many, checked against comfort rules, and the sections of its solid.
// Inches.

namespace qm {

struct StepsSettings {
  double max_riser = 7.480314960629921;     // 190 mm
  double target_riser = 5.905511811023622;  // 150 mm
  double min_tread = 11.023622047244096;    // 280 mm
};

struct StepsPlan {
  /// What falls outside the comfort rules, as the user reads it.
  std::vector<std::string> warnings;
  double riser = 0;
  double tread = 0;
  double pitch = 0;  ///< 2 × riser + tread.
  std::uint32_t count = 0;
  bool operator==(const StepsPlan&) const = default;
};

inline constexpr std::uint32_t kMaxSteps = 500;

/// The steps for a `rise` over a plan `run`: `count` of them, or as many as bring the risers near the target while
/// keeping them low enough and the treads deep enough.
ModelResult<StepsPlan> plan_steps(const StepsSettings& settings, std::optional<std::uint32_t> count, double rise,
                                  double run);

/// The sections of the flight's solid from `base` at the path's start, a riser at each step and the underside one
/// riser below the line through the risers' feet.
std::vector<WallSection> steps_profile(const PlanPath& path, const StepsPlan& plan, double base);

/// The counter-clockwise plan outline of a band `half_width` to each side of the path.
std::vector<Vec2> path_band_outline(const PlanPath& path, double half_width);

}  // namespace qm
