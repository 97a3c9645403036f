#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "geom/vec.h"
#include "model/core/model.h"
#include "model/view/sun.h"

// How many hours of direct sun reach the open ground of a garden: a grid of cells over its outline, each measured by
// casting rays at the model as it is shown, with the plants of each day's month.
namespace qm {

/// The most cells of a grid.
inline constexpr std::uint64_t kMaxSunHoursCells = 90'000;
/// The most sun positions that one computation may test, over all cells and days.
inline constexpr std::uint64_t kMaxSunHoursWork = 40'000'000;

struct SunHoursGrid {
  std::vector<double> hours;                  ///< Mean hours of direct sun a day, for each cell.
  std::vector<std::optional<double>> ground;  ///< Ground height under the centre, inches; none where covered.
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  double origin_x = 0, origin_y = 0;  ///< The lower-left corner, world inches.
  double spacing = 0;                 ///< The side of a cell, inches.
  bool operator==(const SunHoursGrid&) const = default;
};

/// The centre of cell `index` of a grid laid from (x0, y0) in cells of `size`, `columns` to a row.
Vec2 grid_cell_centre(double x0, double y0, double size, std::uint64_t columns, std::uint64_t index);

/// For the cells `first` to `last` (exclusive), 1 where the centre lies inside `polygon` by the even-odd rule, else 0.
std::vector<std::uint8_t> grid_cell_mask(double x0, double y0, double size, std::uint64_t columns,
                                         std::span<const Vec2> polygon, std::uint64_t first, std::uint64_t last);

/// The day of the year, 1 to 365, of a month and day (a day past the month's end is its last).
int sun_hours_day_of_year(MonthDay day);

/// Measures the cells inside `outline` (world plan inches) over `days`, the sun taken every `step` minutes. The model
/// is not changed. The error is a message for the caller to wrap.
Result<SunHoursGrid, std::string> compute_sun_hours(const Model& model, std::span<const Vec2> outline,
                                                    std::span<const MonthDay> days, double spacing, double step);

}  // namespace qm
