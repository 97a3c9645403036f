#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/model.h"
#include "model/garden/plant_library.h"

// The planting list: how many plants of each species the design holds, as rows and as CSV text.
namespace qm {

/// One species of the planting list.
struct PlantScheduleRow {
  std::vector<double> planted;  ///< The distinct planted years of its plants, ascending.
  const PlantRecord* species = nullptr;
  std::uint64_t count = 0;
};

/// The plants that the design adds, by species in library order; plants kept from before the garden are left out.
std::vector<PlantScheduleRow> plant_schedule_rows(const Model& model);

/// The header line and one line for each row.
std::string planting_csv(const std::vector<PlantScheduleRow>& rows);

/// The text as one CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
std::string csv_field(std::string_view text);

/// At most two decimals, without trailing zeros: 0.4, 6, -2.5; "0" for what rounds to zero.
std::string format_short_number(double value);

}  // namespace qm
