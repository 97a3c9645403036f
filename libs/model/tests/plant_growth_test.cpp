/*
 * Checks how a plant's size follows its age and how its look follows the month. Growth runs from a
 * planting size to the mature size along a curve that is fast at first, and a stored size or
 * planting year shifts that curve for one plant. The look starts from the size at a time, converts
 * metres to inches and applies the season. South of the equator the calendar month is turned into
 * a season month first.
 */
#include "model/garden/plant_growth.h"

#include <gmock/gmock.h>

#include "model/view/rendering.h"
#include "model/view/units.h"

namespace qm {
namespace {

const PlantRecord& species(std::string_view id) { return *find_plant(id); }

// A copy of the library's oak with its height, spread and years pinned, so the sums below rest on
// 25, 20 and 60.
PlantRecord oak() {
  PlantRecord record = species("quercus-robur");
  record.height_m = 25;
  record.spread_m = 20;
  record.years = 60;
  return record;
}

PlantAttr plant(std::string_view id, double planted = 0, std::optional<std::array<double, 2>> size = {}) {
  return {.species = std::string(id), .planted = planted, .size = size};
}

TEST(PlantGrowth, PlantsSmallAndGrowsFastThenSlowly) {
  EXPECT_EQ(planting_size(oak()), PlantSize(2.0, 0.6));
  PlantRecord low = species("vinca-minor");
  // The usual planting height would be taller than this mature plant, so it starts at half its
  // mature height instead.
  low.height_m = 0.08;
  EXPECT_DOUBLE_EQ(planting_size(low).first, 0.04);

  EXPECT_EQ(growth_fraction(0), 0);
  // Halfway through its growing years a plant has made three quarters of its growth, as 1 - (1 -
  // 0.5)² = 0.75. Past the end the fraction stays 1, and NaN gives 0.
  EXPECT_EQ(growth_fraction(0.5), 0.75);
  EXPECT_EQ(growth_fraction(1), 1);
  EXPECT_EQ(growth_fraction(7), 1);
  EXPECT_EQ(growth_fraction(std::nan("")), 0);
  PlantRecord sudden = oak();
  // With no growing years there is nothing to divide the age by, so the plant is at once mature.
  sudden.years = 0;
  EXPECT_EQ(species_size_at_age(sudden, 1), PlantSize(25, 20));

  // A height below the planting height of 2 gives age 0, and one above the mature 25 gives the
  // full 60 years. An infinite height has no age.
  EXPECT_EQ(age_at_height(oak(), 1.5), 0.0);
  EXPECT_EQ(age_at_height(oak(), 25), 60.0);
  EXPECT_EQ(age_at_height(oak(), 40), 60.0);
  EXPECT_EQ(age_at_height(oak(), kInfinity), std::nullopt);
  // Half the growth curve is three quarters of the way in size.
  EXPECT_NEAR(*age_at_height(oak(), 2 + 0.75 * 23), 30, 1e-9);
  // The spread grows by 19.4, from 0.6 to 20. At 15.15 it has made three quarters of that, which
  // is half of 60 years.
  EXPECT_NEAR(*age_at_spread(oak(), 0.6 + 0.75 * 19.4), 30, 1e-9);
}

TEST(PlantGrowth, CompletesASizeGivenInOneDimension) {
  // The hedge keeps its mature spread when only a larger height is given, and its mature height
  // when only a larger spread is given. The oak below scales instead: 50 is twice its height, so
  // its spread doubles to 40.
  EXPECT_EQ(complete_plant_size(species("fagus-hedge"), 3, {}), PlantSize(3, 0.6));
  EXPECT_EQ(complete_plant_size(species("fagus-hedge"), {}, 1), PlantSize(2, 1));
  const auto wide = complete_plant_size(oak(), 50, {});
  EXPECT_DOUBLE_EQ(wide->second, 20.0 * 2);
  // Height is capped at 150. A zero or negative value counts as not given, and a spread of 0.001
  // is raised to 0.01.
  EXPECT_EQ(complete_plant_size(oak(), 1e6, {})->first, 150);
  EXPECT_EQ(complete_plant_size(oak(), {}, {}), std::nullopt);
  EXPECT_EQ(complete_plant_size(oak(), 0, -1), std::nullopt);
  EXPECT_EQ(complete_plant_size(oak(), 2.5, 0.001), PlantSize(2.5, 0.01));
  // On the curve a typed height gives the spread of the same age.
  const PlantSize mid = species_size_at_age(oak(), 30);
  EXPECT_NEAR(complete_plant_size(oak(), mid.first, {})->second, mid.second, 1e-9);
}

TEST(PlantGrowth, StoredSizesShiftTheCurve) {
  const PlantRecord& hedge = species("fagus-hedge");
  EXPECT_EQ(plant_growth_offset(plant("fagus-hedge"), hedge), PlantGrowthOffset{});
  EXPECT_EQ(plant_growth_offset(plant("fagus-hedge", 0, {{{2, 0.6}}}), hedge), (PlantGrowthOffset{0, 1, 1}));
  // One negative side makes the whole stored size count as absent.
  EXPECT_EQ(plant_growth_offset(plant("fagus-hedge", 0, {{{2, -1}}}), hedge), PlantGrowthOffset{});

  // Planted in year 3: it waits at its planting size until then.
  const PlantAttr later = plant("acer-campestre", 3);
  const PlantRecord& maple = species("acer-campestre");
  EXPECT_EQ(plant_size_at_time(later, maple, 0), planting_size(maple));
  EXPECT_EQ(plant_size_at_time(later, maple, 3), planting_size(maple));
  EXPECT_GT(plant_size_at_time(later, maple, 4).first, planting_size(maple).first);

  // An existing tree has its measured size when the garden is laid out, and grows on from there.
  const PlantAttr kept = plant("quercus-robur", -20, {{{12, 9}}});
  const PlantRecord& robur = species("quercus-robur");
  EXPECT_NEAR(plant_size_at_time(kept, robur, 0).first, 12, 1e-9);
  EXPECT_NEAR(plant_size_at_time(kept, robur, 0).second, 9, 1e-9);
  EXPECT_GT(plant_size_at_time(kept, robur, 5).first, 12);

  EXPECT_EQ(plant_size_at_time(later, maple, 500), plant_size_at_time(later, maple, 200));
  // Years are held at -200 or later, and NaN becomes 0.
  EXPECT_EQ(clamped_planted_year(-1000), -200);
  EXPECT_EQ(clamped_planted_year(std::nan("")), 0);
}

TEST(PlantGrowth, LooksFollowTheSeasons) {
  struct Case {
    std::string_view id;
    int month;
    bool leaves;
    bool flowering;
    bool died_back;
  };
  // The viburnum flowers from December to April, so its range runs over the turn of the year: 12,
  // 1 and 4 flower and 5 does not. The magnolia flowers in March before its leaves. The geranium
  // in January has both leaves and died_back set, so the two do not exclude each other.
  const Case cases[]{
      {"acer-campestre", 1, false, false, false}, {"acer-campestre", 7, true, false, false},
      {"geranium-rozanne", 1, true, false, true}, {"geranium-rozanne", 7, true, true, false},
      {"vinca-minor", 1, true, false, false},     {"viburnum-tinus", 12, true, true, false},
      {"viburnum-tinus", 1, true, true, false},   {"viburnum-tinus", 4, true, true, false},
      {"viburnum-tinus", 5, true, false, false},  {"magnolia-soulangeana", 3, false, true, false},
  };
  for (const Case& c : cases) {
    const PlantAppearance look = plant_appearance(plant(c.id), species(c.id), c.month, 10);
    EXPECT_EQ(std::tuple(look.leaves, look.flowering, look.died_back), std::tuple(c.leaves, c.flowering, c.died_back))
        << c.id << " " << c.month;
    EXPECT_FALSE(look.not_yet_planted);
  }
  const PlantRecord& maple = species("acer-campestre");
  EXPECT_EQ(plant_appearance(plant("acer-campestre"), maple, 1, 0).colour, maple.bark);
  // Month 0 is read as month 1.
  EXPECT_EQ(plant_appearance(plant("acer-campestre"), maple, 0, 0),
            plant_appearance(plant("acer-campestre"), maple, 1, 0));

  const PlantRecord& geranium = species("geranium-rozanne");
  const auto [height, spread] = plant_size_at_time(plant("geranium-rozanne"), geranium, 5);
  const PlantAppearance winter = plant_appearance(plant("geranium-rozanne"), geranium, 1, 5);
  // A fixed dead-leaf colour replaces the record's own. Height drops to 0.15 and spread to 0.6 of
  // the plant's size in January; by April the height is back to 0.7, and by June it is full.
  EXPECT_EQ(winter.colour, Rgba8(122, 100, 70));
  EXPECT_NEAR(winter.height, 0.15 * height * kInchesPerMeter, 1e-9);
  EXPECT_NEAR(winter.spread, 0.6 * spread * kInchesPerMeter, 1e-9);
  EXPECT_NEAR(plant_appearance(plant("geranium-rozanne"), geranium, 4, 5).height, 0.7 * height * kInchesPerMeter, 1e-9);
  EXPECT_NEAR(plant_appearance(plant("geranium-rozanne"), geranium, 6, 5).height, height * kInchesPerMeter, 1e-9);
  const PlantAppearance evergreen = plant_appearance(plant("vinca-minor"), species("vinca-minor"), 1, 5);
  EXPECT_EQ(evergreen.colour, *species("vinca-minor").winter);

  PlantRecord no_colour = species("viburnum-tinus");
  // Month 1 lies in the flowering range, but without a colour there is nothing to show, so the
  // plant does not flower.
  no_colour.flower_color.reset();
  EXPECT_FALSE(plant_appearance(plant("viburnum-tinus"), no_colour, 1, 0).flowering);

  // 0.01 m is about 0.39 inches, so both dimensions are raised to the minimum of 1 inch.
  const PlantAppearance tiny =
      plant_appearance(plant("vinca-minor", 0, {{{0.01, 0.01}}}), species("vinca-minor"), 6, 0);
  EXPECT_EQ(std::pair(tiny.height, tiny.spread), std::pair(1.0, 1.0));
  const auto [look, fraction] = species_appearance(maple, 7, 0);
  EXPECT_EQ(fraction, 0);
  EXPECT_NEAR(look.height, planting_size(maple).first * kInchesPerMeter, 1e-9);
}

TEST(PlantGrowth, SeasonsTurnSouthOfTheEquator) {
  GeoLocation north;
  GeoLocation south{.latitude = -33, .is_set = true};
  GeoLocation unset{.latitude = -33};
  EXPECT_EQ(season_month({.month = 1}, north), 1);
  EXPECT_EQ(season_month({.month = 1}, south), 7);
  EXPECT_EQ(season_month({.month = 7}, south), 1);
  // A latitude that is not marked as set is ignored, so the month stays as it is.
  EXPECT_EQ(season_month({.month = 1}, unset), 1);
  // Months outside the year go to the nearest end: 0 to 1 and 13 to 12.
  EXPECT_EQ(season_month({.month = 0}, north), 1);
  EXPECT_EQ(season_month({.month = 13}, north), 12);
  // January in the south is month 7, which falls in season 1.
  EXPECT_EQ(season_of_month(season_month({.month = 1}, south)), 1);
}

}  // namespace
}  // namespace qm
