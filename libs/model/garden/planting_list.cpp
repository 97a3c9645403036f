/*
 * Turns the planted definitions of a model into a species list and prints it as CSV.
 * plant_schedule_rows folds the count of each plant definition into one row per species, then
 * sorts the rows and their years. planting_csv prints the rows in the order it gets them, sending
 * names through csv_field and measures through format_short_number.
 */
#include "model/garden/planting_list.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "model/garden/plant_counts.h"
#include "model/garden/plant_growth.h"

namespace qm {
namespace {

// Planted years closer than this are one year, so rounding noise does not list a year twice.
constexpr double kSameYear = 1e-9;

}  // namespace

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string format_short_number(double value) {
  // The decimal point stops the stripping of zeros, so 10.00 becomes 10 and not 1. A value such as
  // -0.001 comes out as -0, which the last check turns into 0.
  std::string text = fixed_text(value, 2);
  while (text.ends_with('0')) text.pop_back();
  while (text.ends_with('.')) text.pop_back();
  if (text.empty() || text == "-0") return "0";
  return text;
}

std::vector<PlantScheduleRow> plant_schedule_rows(const Model& model) {
  std::vector<PlantScheduleRow> rows;
  for (const auto& [id, count] : count_plants_by_definition(model)) {
    // Relies on the count holding only ids of definitions that exist and have a plant.
    const PlantAttr& plant = *model.definitions.at(id).plant;
    const PlantRecord* species = find_plant(plant.species);
    if (!species) continue;
    const double planted = clamped_planted_year(plant.planted);
    if (planted < 0) continue;
    // Several definitions can share a species, so the search goes by species id and a match only
    // adds to the count.
    auto row = std::ranges::find(rows, species->id, [](const PlantScheduleRow& r) { return r.species->id; });
    if (row == rows.end()) {
      rows.push_back({{planted}, species, count});
      continue;
    }
    row->count += count;
    if (std::ranges::none_of(row->planted, [&](double year) { return std::abs(year - planted) < kSameYear; })) {
      row->planted.push_back(planted);
    }
  }
  std::ranges::stable_sort(rows, [](const PlantScheduleRow& a, const PlantScheduleRow& b) {
    return plant_library_order(a.species->id, b.species->id);
  });
  for (PlantScheduleRow& row : rows) std::ranges::sort(row.planted);
  return rows;
}

std::string planting_csv(const std::vector<PlantScheduleRow>& rows) {
  std::string text =
      "botanical_name,common_name,type,count,spacing_m,planting_height_m,planting_spread_m,mature_height_m,"
      "mature_spread_m,years_to_maturity,foliage,flowering_months,planted_years\n";
  for (const PlantScheduleRow& row : rows) {
    const PlantRecord& s = *row.species;
    const auto [height, spread] = planting_size(s);
    std::vector<std::string> years;
    for (const double year : row.planted) years.push_back(format_short_number(year));
    // Years are joined with semicolons so that they stay in one column.
    text += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{}\n", csv_field(s.botanical), csv_field(s.common),
                        word_of(s.type), row.count, format_short_number(s.spacing_m), format_short_number(height),
                        format_short_number(spread), format_short_number(s.height_m), format_short_number(s.spread_m),
                        format_short_number(s.years), word_of(s.foliage), flower_months_text(s), join(years, ";"));
  }
  return text;
}

}  // namespace qm
