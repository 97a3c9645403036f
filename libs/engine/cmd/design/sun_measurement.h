#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geom/vec.h"
#include "model/view/sun.h"

// The hours of direct sun over a garden, as the design site reads them.
namespace qm {
struct Model;
}

namespace qm::design {

/// Cells of `spacing` from `origin` (model plan inches), cell m = i + j `cols`.
struct SunMeasurement {
  Vec2 origin;
  double spacing = 0;
  std::size_t cols = 0;
  std::size_t rows = 0;
  std::vector<double> hours;                  ///< Mean hours of direct sun a day over the days.
  std::vector<std::optional<double>> ground;  ///< Model inches; none where no ground was found.
};

/// The sun over the outline's bounds every `spacing` inches, sampled every `step` minutes; none when the garden cannot
/// be measured so.
std::optional<SunMeasurement> measure_garden_sun(const Model& model, std::span<const Vec2> outline,
                                                 std::span<const MonthDay> days, double spacing, double step);

}  // namespace qm::design
