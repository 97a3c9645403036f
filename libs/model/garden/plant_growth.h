#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "color/color.h"
#include "model/core/garden_info.h"
#include "model/garden/plant_library.h"

// How plants grow from their planting size to the mature size of their species, and how they look in each month.
// Sizes are metres and times years, but for the inches of `PlantAppearance`.
namespace qm {

struct GeoLocation;

inline constexpr double kMaxGardenYears = 200;
inline constexpr double kMinPlantedYear = -200;
inline constexpr double kMaxPlantedYear = 200;
/// Metres; a stored size is held to this range.
inline constexpr double kMinPlantSize = 0.01;
inline constexpr double kMaxPlantSize = 150;

/// Height and spread, metres.
using PlantSize = std::pair<double, double>;

/// Spring 0 (April, May), summer 1 (June to August), autumn 2 (September to November), winter 3.
int season_of_month(int month);

/// "spring", "summer", "autumn" or "winter".
std::string_view season_word(int season);

/// What a plant's stored size makes of its species' growth curve.
struct PlantGrowthOffset {
  double age_offset = 0;  ///< Years added to its age.
  double height_scale = 1;
  double spread_scale = 1;
  bool operator==(const PlantGrowthOffset&) const = default;
};

/// How a plant looks at one moment; heights and spreads are inches, at least 1.
struct PlantAppearance {
  double height = 1;
  double spread = 1;
  Rgba8 colour{};
  bool leaves = false;
  bool flowering = false;
  bool died_back = false;
  bool not_yet_planted = false;
  bool operator==(const PlantAppearance&) const = default;
};

/// The share of its growth that a plant has made at `u` times its species' years: fast at first, slow near the end.
double growth_fraction(double u);

/// The size at which a species is planted: its type's usual size, at most half the mature size.
PlantSize planting_size(const PlantRecord& species);

/// The size of a species `age` years after planting.
PlantSize species_size_at_age(const PlantRecord& species, double age);

/// The other dimension of a size given in one; none when neither is a positive number.
std::optional<PlantSize> complete_plant_size(const PlantRecord& species, std::optional<double> height,
                                             std::optional<double> spread);

/// The age at which the species reaches the height (or spread); none when it is not finite.
std::optional<double> age_at_height(const PlantRecord& species, double height);
std::optional<double> age_at_spread(const PlantRecord& species, double spread);

/// The planted year as every reader takes it: held to -200..200, 0 when not finite.
double clamped_planted_year(double planted);
/// Garden years held to 0..200, 0 when not finite.
double clamped_garden_years(double years);
/// The stored size, when both are positive numbers, held to 0.01..150.
std::optional<PlantSize> usable_plant_size(const PlantAttr& plant);

PlantGrowthOffset plant_growth_offset(const PlantAttr& plant, const PlantRecord& species);

/// The plant's size `years` into the garden's life.
PlantSize plant_size_at_time(const PlantAttr& plant, const PlantRecord& species, double years);

/// The plant's look in month `season_month` (1 to 12) at garden time `years`.
PlantAppearance plant_appearance(const PlantAttr& plant, const PlantRecord& species, int season_month, double years);

/// A species' own look at `age`, with the share of its growth made by then.
std::pair<PlantAppearance, double> species_appearance(const PlantRecord& species, int month, double age);

/// The month whose season the plants show: the garden month, six months on south of the equator.
int season_month(const GardenTime& time, const GeoLocation& location);

}  // namespace qm
