/*
 * Checks how the measures of garden objects are summed over their placements and then turned into
 * report rows and CSV text. The helpers give a definition its garden data, place it in a model and
 * walk the placements from the root with an identity transform. The report tests then expect
 * metric rows in a fixed order, and the CSV tests feed in rows by hand to reach rounding, quoting
 * and numbers that are out of range.
 */
#include "model/garden/quantities.h"

#include <cmath>

#include <gtest/gtest.h>

#include "model/tests/fixtures/placing.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Lengths in the model are in inches. A metre is about 39.37 of them, so areas divide by its
// square, about 1550, and volumes by its cube, about 61024.
constexpr double kSquareMeter = 1550.0031000062002;
constexpr double kCubicMeter = 61023.74409473229;
constexpr double kMeter = kInchesPerMeter;

DefinitionId put_garden(Model& model, GardenInfo info) {
  const DefinitionId id = put_definition(model);
  model.definitions.get_mut(id)->garden = std::move(info);
  return id;
}

// Only the diagonal is set, so the matrix reads the same by rows or by columns.
Mat4 scaled(double x, double y, double z) { return {{x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}}; }

GardenTotals totals_of(const Model& model) {
  GardenTotals totals;
  accumulate_garden_totals(model, model.root, Mat4{}, 0, totals);
  return totals;
}

TEST(GardenTotals, PlacementsScaleEachMeasureByItsKind) {
  Model model;
  const DefinitionId ramp = put_garden(model, RampInfo{.width = 2, .length = 10});
  put_instance(model, Owner::root(), ramp);
  put_instance(model, Owner::root(), ramp, scaled(2, 2, 1));
  const DefinitionId wall = put_garden(model, WallInfo{.length = 10, .face_area = 30, .max_height = 3});
  put_instance(model, Owner::root(), wall, scaled(-1, 1, 2));
  // A water volume that is not a number must add 0 to the total and not spoil it, while the pond
  // itself still counts.
  const DefinitionId pond = put_garden(model, PondInfo{.water_volume = std::nan(""), .water_area = 4});
  put_instance(model, Owner::root(), pond);

  const GardenTotals totals = totals_of(model);
  EXPECT_EQ(totals.ramps, 2);
  // The second ramp is scaled by 2 in plan, so lengths add up to 10 + 20 and areas to 20 + 80.
  EXPECT_DOUBLE_EQ(totals.ramp_length, 10 * 3);
  EXPECT_DOUBLE_EQ(totals.ramp_plan_area, 20 * 5);
  // Mirrored and stretched upright: plan length and height keep, the face grows by the surface factor.
  EXPECT_DOUBLE_EQ(totals.wall_length, 10);
  EXPECT_DOUBLE_EQ(totals.wall_height, 3);
  // The scaling changes volume by a factor of 2, mirroring aside. The surface factor is the square
  // of its cube root, cbrt(4) or about 1.587, which gives about 47.6.
  EXPECT_NEAR(totals.wall_face_area, 30 * std::cbrt(4.0), 1e-12);
  EXPECT_EQ(totals.ponds.at(PondKind::Natural).count, 1);
  EXPECT_EQ(totals.ponds.at(PondKind::Natural).water_volume, 0);
}

TEST(GardenTotals, NestedObjectsCountOncePerPlacementPathDownTo64Levels) {
  Model model;
  const DefinitionId steps = put_garden(model, StepsInfo{.count = 4, .length = 50});
  const DefinitionId group = put_definition(model);
  for (int i = 0; i < 3; ++i) put_instance(model, Owner{group}, steps);
  put_instance(model, Owner::root(), group);
  put_instance(model, Owner::root(), group);
  // Three flights in a group that is placed twice make 3 * 2 = 6, with 4 steps each.
  EXPECT_EQ(totals_of(model).flights, 6);
  EXPECT_EQ(totals_of(model).steps, 24);

  Model deep;
  DefinitionId inner = put_garden(deep, StepsInfo{.count = 1});
  // Each pass wraps the last definition in a new one, so the chain ends up deeper than the 64
  // levels that are followed and its flight is left out of the total.
  for (int level = 0; level < 65; ++level) {
    const DefinitionId outer = put_definition(deep);
    put_instance(deep, Owner{outer}, inner);
    inner = outer;
  }
  put_instance(deep, Owner::root(), inner);
  EXPECT_EQ(totals_of(deep).flights, 0) << "the steps lie 65 levels below the root";
}

TEST(QuantitiesReport, RowsComeInTheirOrderInMetricUnits) {
  EXPECT_TRUE(quantities_report(Model{}).empty());

  Model model;
  put_instance(model, Owner::root(),
               put_garden(model, PondInfo{.pond_kind = PondKind::Formal, .water_volume = kCubicMeter}));
  put_instance(model, Owner::root(),
               put_garden(model, PondInfo{.pond_kind = PondKind::Natural, .coping_length = kMeter}));
  put_instance(
      model, Owner::root(),
      put_garden(model,
                 AreaInfo{.area_type = AreaType::Lawn, .plan_area = kSquareMeter, .surface_area = 2 * kSquareMeter}));
  put_instance(model, Owner::root(),
               put_garden(model, AreaInfo{.area_type = AreaType::Path,
                                          .plan_area = kSquareMeter,
                                          .thickness = 10,
                                          .edging = Edging::Kerb,
                                          .edging_length = 5 * kMeter}));
  put_instance(model, Owner::root(),
               put_garden(model, TerrainInfo{.gradings = {{"dig", 3 * kCubicMeter, kCubicMeter}}}));

  // The order does not follow the order of placing: the ponds were put in first and come last. The
  // path's volume is plan area times thickness, 10 / 39.37 or about 0.254 m3, and the lawn, given
  // no thickness, has no volume row. Measures that were not given still show as 0, water volume
  // appears in both m3 and litres, and the net is fill less cut, 1 - 3 = -2.
  const std::vector<QuantityRow> expected{
      {"path", "area", "count", 1, "pcs"},
      {"path", "area", "plan area", 1, "m2"},
      {"path", "area", "surface area", 0, "m2"},
      {"path", "area", "volume", 10 * kSquareMeter / kCubicMeter, "m3"},
      {"lawn", "area", "count", 1, "pcs"},
      {"lawn", "area", "plan area", 1, "m2"},
      {"lawn", "area", "surface area", 2, "m2"},
      {"kerb", "edging", "length", 5, "m"},
      {"earthworks", "grading", "cut", 3, "m3"},
      {"earthworks", "grading", "fill", 1, "m3"},
      {"earthworks", "grading", "net (fill - cut)", -2, "m3"},
      {"pond", "water", "count", 1, "pcs"},
      {"pond", "water", "water volume", 0, "m3"},
      {"pond", "water", "water volume", 0, "l"},
      {"pond", "water", "water area", 0, "m2"},
      {"pond", "water", "liner area", 0, "m2"},
      {"pond", "water", "coping length", 1, "m"},
      {"pool", "water", "count", 1, "pcs"},
      {"pool", "water", "water volume", 1, "m3"},
      {"pool", "water", "water volume", 1000, "l"},
      {"pool", "water", "water area", 0, "m2"},
      {"pool", "water", "liner area", 0, "m2"},
  };
  const std::vector<QuantityRow> rows = quantities_report(model);
  // Stops the test on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Texts must match exactly, while the quantity is compared apart with a small tolerance
    // because converting units rounds.
    EXPECT_EQ(std::tie(rows[i].category, rows[i].item, rows[i].measure, rows[i].unit),
              std::tie(expected[i].category, expected[i].item, expected[i].measure, expected[i].unit))
        << i;
    EXPECT_NEAR(rows[i].quantity, expected[i].quantity, 1e-12) << i;
  }
}

TEST(QuantitiesCsv, PiecesAreWholeAndOtherUnitsHaveThreeDecimals) {
  const std::vector<QuantityRow> rows{
      {"steps", "steps", "flights", 2.5, "pcs"}, {"steps", "steps", "steps", -2.5, "pcs"},
      {"lawn", "area", "plan area", 2.5, "m2"},  {"odd", "a, \"b\"", "line\nbreak", std::nan(""), "pcs"},
      {"huge", "x", "y", 1e30, "pcs"},
  };
  // Pieces round halves away from zero, so 2.5 gives 3 and -2.5 gives -3. A quantity that is not a
  // number is written as 0, and 1e30 stops at the largest 64-bit signed integer. Fields holding a
  // comma, a quote or a line break are put in quotes, with inner quotes doubled.
  EXPECT_EQ(quantities_csv(rows),
            "category,item,measure,quantity,unit\n"
            "steps,steps,flights,3,pcs\n"
            "steps,steps,steps,-3,pcs\n"
            "lawn,area,plan area,2.500,m2\n"
            "odd,\"a, \"\"b\"\"\",\"line\nbreak\",0,pcs\n"
            "huge,x,y,9223372036854775807,pcs\n");
  // An empty report still has its header line.
  EXPECT_EQ(quantities_csv({}), "category,item,measure,quantity,unit\n");
}

}  // namespace
}  // namespace qm
