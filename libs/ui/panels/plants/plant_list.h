#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/garden/plant_library.h"

// The Plants panel's search, filters and list of the plant library.
namespace qm::ui {

namespace kit {
class Ui;
}

enum class SunFilter : std::uint8_t { Full, Partial, Shade };

/// Mature heights: any, under 0.5 m, 0.5 to 2 m, 2 to 10 m, over 10 m. Both ends of a band belong to it.
enum class HeightBand : std::uint8_t { Any, Under05, From05To2, From2To10, Over10 };

/// What the user has typed and chosen; kept for the whole run.
struct PlantFilters {
  std::string search;
  std::optional<PlantType> type;
  std::optional<SunFilter> sun;
  HeightBand height = HeightBand::Any;

  bool operator==(const PlantFilters&) const = default;
};

PlantQuery plant_query(const PlantFilters& filters);

/// The search field and the row of three drop-downs; they change `filters` at once.
void draw_plant_filters(kit::Ui& ui, PlantFilters& filters);

/// The plants that pass, each a row with its drawing in the season of `season_month`; the row of `chosen` is marked.
/// Gives the id of a row that was clicked.
std::optional<std::string> draw_plant_list(kit::Ui& ui, const PlantFilters& filters, int season_month,
                                           const std::optional<std::string>& chosen);

/// The text shown when the pointer rests on a row: four lines, five for a plant that flowers.
std::string plant_description(const PlantRecord& plant);

}  // namespace qm::ui
