/*
 * Works out how large a plant is and how it looks from its species, stored size, planted year and
 * the garden time. Each dimension follows one easing curve from the planting size to the mature
 * size, and the same curve run backwards finds the age that a given size stands for. A stored size
 * becomes an age offset and two scales, which plant_size_at_time applies to the species' curve.
 * look_of then adds what the month changes and turns metres into inches. The functions keep no
 * state, so they may be called in any order.
 */
#include "model/garden/plant_growth.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/view/rendering.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr Rgba8 kDiedBackColour{122, 100, 70, 255};
constexpr double kSpringHeightFactor = 0.7;
constexpr double kDiedBackHeightFactor = 0.15;
constexpr double kDiedBackSpreadFactor = 0.6;

/// Planting height and spread of each type, metres.
constexpr std::array<PlantSize, 6> kPlantingSizes{
    {{2.0, 0.6}, {0.4, 0.35}, {0.15, 0.15}, {0.2, 0.15}, {0.06, 0.15}, {0.6, 0.3}}};

// The result is a divisor in growth_fraction's argument, so a zero, negative or non-finite value
// is replaced by 1.
double species_years(const PlantRecord& species) {
  return std::isfinite(species.years) && species.years > 0 ? species.years : 1;
}

double clamp_size(double value) { return std::clamp(value, kMinPlantSize, kMaxPlantSize); }

int clamp_month(int month) { return std::clamp(month, 1, 12); }

// The inverse of growth_fraction, scaled to years: from 1 - (1 - u)² = v follows u = 1 - sqrt(1 -
// v). With planted 2, mature 10 and years 20, size 8 gives v = 0.75 and age 10. Sizes outside the
// range give age 0 or the full years, and the clamp keeps the root's argument from going negative.
std::optional<double> age_at(double size, double planted, double mature, double years) {
  if (!std::isfinite(size)) return std::nullopt;
  const double range = mature - planted;
  // Written as a negation so that a NaN range also ends here, before the division.
  if (!(range > 1e-9)) return 0.0;
  const double v = std::clamp((size - planted) / range, 0.0, 1.0);
  return (1 - std::sqrt(1 - v)) * years;
}

bool in_flower(const PlantRecord& species, int month) {
  if (!species.flowers || !species.flower_color) return false;
  const auto [first, last] = *species.flowers;
  // A span whose last month is before its first runs over the new year: 11 to 2 covers November,
  // December, January and February.
  return last >= first ? first <= month && month <= last : month >= first || month <= last;
}

/// Steps shared by a placed plant and a species on its own: season, colour, flowering and dying back.
PlantAppearance look_of(const PlantRecord& species, PlantSize size, int month) {
  month = clamp_month(month);
  const int season = season_of_month(month);
  PlantAppearance look;
  look.flowering = in_flower(species, month);
  const std::optional<Rgba8>& colour = species.season_colour(season);
  // A missing season colour means bare branches for a woody plant, which keeps its full size, but
  // dying back for the others.
  if (is_woody(species.type)) {
    look.colour = colour.value_or(species.bark);
    look.leaves = colour.has_value();
  } else if (colour) {
    look.colour = *colour;
    look.leaves = true;
    if (!species.winter && (month == 4 || month == 5)) size.first *= kSpringHeightFactor;
  } else {
    look.died_back = true;
    // Overrides in_flower, so a plant that has died back shows no flowers even in a month of its
    // flowering span.
    look.flowering = false;
    look.colour = kDiedBackColour;
    look.leaves = true;
    size.first *= kDiedBackHeightFactor;
    size.second *= kDiedBackSpreadFactor;
  }
  // The floor comes after the seasonal factors: a plant 0.06 m high that has died back to 0.009 m
  // still gets a height of 1 inch.
  look.height = std::max(size.first * kInchesPerMeter, 1.0);
  look.spread = std::max(size.second * kInchesPerMeter, 1.0);
  return look;
}

}  // namespace

// March counts as winter, and so does a number outside 1 to 12.
int season_of_month(int month) {
  if (month >= 4 && month <= 5) return 0;
  if (month >= 6 && month <= 8) return 1;
  if (month >= 9 && month <= 11) return 2;
  return 3;
}

std::string_view season_word(int season) {
  static constexpr std::array<std::string_view, 4> words{"spring", "summer", "autumn", "winter"};
  return words.at(static_cast<std::size_t>(std::clamp(season, 0, 3)));
}

// The negated test sends NaN to 0 along with negative input. Halfway through its years, at u =
// 0.5, a plant has made 0.75 of its growth.
double growth_fraction(double u) {
  if (!(u > 0)) return 0;
  if (u >= 1) return 1;
  return 1 - (1 - u) * (1 - u);
}

PlantSize planting_size(const PlantRecord& species) {
  // The table is indexed by the enum's value, so its rows must stay in the order of PlantType.
  const auto [height, spread] = kPlantingSizes.at(static_cast<std::size_t>(species.type));
  const double half_height = species.height_m / 2;
  const double half_spread = species.spread_m / 2;
  return {std::isnan(half_height) ? height : std::min(height, half_height),
          std::isnan(half_spread) ? spread : std::min(spread, half_spread)};
}

PlantSize species_size_at_age(const PlantRecord& species, double age) {
  const auto [height, spread] = planting_size(species);
  const double g = growth_fraction(std::max(age, 0.0) / species_years(species));
  return {height + g * (species.height_m - height), spread + g * (species.spread_m - spread)};
}

std::optional<double> age_at_height(const PlantRecord& species, double height) {
  return age_at(height, planting_size(species).first, species.height_m, species_years(species));
}

std::optional<double> age_at_spread(const PlantRecord& species, double spread) {
  return age_at(spread, planting_size(species).second, species.spread_m, species_years(species));
}

std::optional<PlantSize> complete_plant_size(const PlantRecord& species, std::optional<double> height,
                                             std::optional<double> spread) {
  const auto counts = [](const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0; };
  const bool has_height = counts(height);
  const bool has_spread = counts(spread);
  PlantSize size;
  if (has_height && has_spread) {
    size = {*height, *spread};
  } else if (has_height) {
    if (species.type == PlantType::Hedge) {
      size = {*height, species.spread_m};
    } else {
      // The age that fits the height gives the matching spread. Beyond maturity the spread grows
      // in proportion: for a species 10 m by 6 m, height 12 gives 6 * 1.2 = 7.2. The lower bound
      // of 1 keeps a height under the planting height from shrinking the spread.
      const auto [hc, sc] = species_size_at_age(species, age_at_height(species, *height).value_or(0));
      size = {*height, hc > 0 ? sc * std::max(*height / hc, 1.0) : sc};
    }
  } else if (has_spread) {
    if (species.type == PlantType::Hedge) {
      size = {species.height_m, *spread};
    } else {
      const auto [hc, sc] = species_size_at_age(species, age_at_spread(species, *spread).value_or(0));
      size = {sc > 0 ? hc * std::max(*spread / sc, 1.0) : hc, *spread};
    }
  } else {
    return std::nullopt;
  }
  return PlantSize{clamp_size(size.first), clamp_size(size.second)};
}

double clamped_planted_year(double planted) {
  return std::isfinite(planted) ? std::clamp(planted, kMinPlantedYear, kMaxPlantedYear) : 0;
}

double clamped_garden_years(double years) { return std::isfinite(years) ? std::clamp(years, 0.0, kMaxGardenYears) : 0; }

std::optional<PlantSize> usable_plant_size(const PlantAttr& plant) {
  if (!plant.size) return std::nullopt;
  const auto [height, spread] = *plant.size;
  if (!std::isfinite(height) || !std::isfinite(spread) || !(height > 0) || !(spread > 0)) return std::nullopt;
  return PlantSize{clamp_size(height), clamp_size(spread)};
}

PlantGrowthOffset plant_growth_offset(const PlantAttr& plant, const PlantRecord& species) {
  const auto size = usable_plant_size(plant);
  if (!size) return {};
  const auto [h, s] = *size;
  const auto ratio = [](double value, double divisor) { return divisor > 0 ? value / divisor : 1.0; };
  // A hedge's stored size scales its mature size, so the hedge reaches that size at the end of its
  // species' years.
  if (species.type == PlantType::Hedge) return {0, ratio(h, species.height_m), ratio(s, species.spread_m)};
  const double age = age_at_height(species, h).value_or(0);
  const auto [hc, sc] = species_size_at_age(species, age);
  // A negative planted year is taken off because plant_size_at_time adds those years again. With a
  // stored size of age 10 and planted year -5 the offset is 5; at garden time 3 the age is 5 + 8 =
  // 13, so the stored size is the one at time 0.
  return {age + std::min(clamped_planted_year(plant.planted), 0.0), ratio(h, hc), ratio(s, sc)};
}

PlantSize plant_size_at_time(const PlantAttr& plant, const PlantRecord& species, double years) {
  const PlantGrowthOffset offset = plant_growth_offset(plant, species);
  const double t = clamped_garden_years(years);
  const double q = clamped_planted_year(plant.planted);
  // Until its planted year a plant stays at its starting age.
  const double age = std::max(offset.age_offset + std::max(t - q, 0.0), 0.0);
  const auto [height, spread] = species_size_at_age(species, age);
  return {height * offset.height_scale, spread * offset.spread_scale};
}

PlantAppearance plant_appearance(const PlantAttr& plant, const PlantRecord& species, int season_month, double years) {
  return look_of(species, plant_size_at_time(plant, species, years), season_month);
}

std::pair<PlantAppearance, double> species_appearance(const PlantRecord& species, int month, double age) {
  if (!std::isfinite(age) || age < 0) age = 0;
  // The share comes from the age alone, so spring and winter heights do not change it.
  return {look_of(species, species_size_at_age(species, age), month), growth_fraction(age / species_years(species))};
}

int season_month(const GardenTime& time, const GeoLocation& location) {
  const int month = clamp_month(time.month);
  // June becomes 12 and July becomes 1. A location that is not set, or on the equator, keeps the
  // garden month.
  if (location.is_set && location.latitude < 0) return month <= 6 ? month + 6 : month - 6;
  return month;
}

}  // namespace qm
