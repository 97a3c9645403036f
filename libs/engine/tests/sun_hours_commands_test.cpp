/*
 * Measures hours of sun on a grid of ground cells, at three levels: the grid computation called
 * directly, the `sun_hours` command that stores a map in the model, and the helpers for cell
 * masks, days and stored zone entries. Most expected values follow from geometry and counting,
 * such as cells per side or time steps per day. A location, plants and garden age must be set
 * before measuring, because the result depends on the model's state at that moment. Lengths given
 * as plain numbers are inches, so metres go through `kMetre` or a text with a unit.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "engine/cmd/sun_hours/sun_hours_grid.h"
#include "engine/cmd/sun_hours/sun_hours_result.h"
#include "engine/tests/command_expectations.h"
#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "model/core/assign.h"
#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/core/walk.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::ElementsAre;

constexpr double kMetre = kInchesPerMeter;

Json square(double x, double y, double side) {
  return {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
}

std::vector<Vec2> plan_square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

/// The root instances that hold a sun-hours map.
std::size_t map_count(const TestSession& s) {
  // Looks at the definition's attributes, not at names or tags, so a renamed or hidden map still
  // counts.
  std::size_t count = 0;
  for (const auto& [id, instance] : s.model.root.instances)
    count += lookup_attribute(s.model.attributes, instance.definition, kSunHoursDictionary, "days") ? 1 : 0;
  return count;
}

void locate(TestSession& s, double latitude) {
  s.run("add_location", {{"latitude", latitude}, {"longitude", 4}, {"time_zone", 1}});
}

// Calls the computation without the command, so no map is left in the model. `step` is in minutes
// and `spacing` in inches; a refused input makes `value` fail.
SunHoursGrid computed(const TestSession& s, const std::vector<Vec2>& outline, std::vector<MonthDay> days,
                      double step = 10, double spacing = kMetre) {
  return compute_sun_hours(s.model, outline, days, spacing, step).value();
}

TEST(SunHours, OpenGroundHasTheSunWheneverItIsUp) {
  TestSession s;
  locate(s, 80);
  // At 80° N the sun stays up all day at midsummer, and below the horizon all day at midwinter.
  const SunHoursGrid summer = computed(s, plan_square(0, 0, 2 * kMetre), {{6, 21}}, 7);
  EXPECT_EQ(summer.columns, 2);
  EXPECT_EQ(summer.rows, 2);
  for (const double hours : summer.hours) EXPECT_NEAR(hours, 205 * 7 / 60.0, 1e-12);
  for (const std::optional<double>& ground : summer.ground) EXPECT_EQ(ground, 0.0);
  const SunHoursGrid winter = computed(s, plan_square(0, 0, 2 * kMetre), {{12, 21}, {1, 1}});
  EXPECT_THAT(winter.hours, testing::Each(0.0));
  // Two days are averaged: one with the sun all day, one with none.
  const SunHoursGrid both = computed(s, plan_square(0, 0, kMetre), {{6, 21}, {12, 21}}, 60);
  EXPECT_THAT(both.hours, ElementsAre(12));
}

TEST(SunHours, RoofsCoverTreesAreMeasuredUnderAndBothShade) {
  TestSession s;
  locate(s, 51);
  // The age is set before the first grid too, so the plant is the only difference between the two
  // grids.
  s.run("garden_time", {{"years", 40}});
  s.box_group({0, 0, 0}, {200, 200, 240});
  const std::vector<Vec2> outline = plan_square(-300, -300, 800);
  const SunHoursGrid grid = computed(s, outline, {{6, 21}}, 30, 50);
  // Cells are stored row by row from the origin. With an origin at -300 and 16 columns of 50, the
  // point (100, 100) falls in row 8, column 8, so at index 136. The point must lie within the
  // grid, as a negative row or column would not survive the cast.
  const auto cell_at = [&](double x, double y) {
    return static_cast<std::size_t>(std::floor((y - grid.origin_y) / grid.spacing)) * grid.columns +
           static_cast<std::size_t>(std::floor((x - grid.origin_x) / grid.spacing));
  };
  EXPECT_FALSE(grid.ground[cell_at(100, 100)]);  // under the roof
  // Both cells lie on the middle line of the box: one well clear to the south, the other just 25
  // inches behind its north side, where it loses the midday sun.
  const double south = grid.hours[cell_at(100, -275)];
  const double north = grid.hours[cell_at(100, 225)];
  EXPECT_GT(south, 15);
  EXPECT_LT(north, south - 3);

  s.run("place_plant", {{"species", "quercus-robur"}, {"position", {-200, -200, 0}}});
  const SunHoursGrid shaded = computed(s, outline, {{6, 21}}, 30, 50);
  const std::size_t under = cell_at(-199, -199);
  // A crown takes sun away but leaves the cell measured at ground height, whereas a roof leaves
  // the cell without ground.
  EXPECT_EQ(shaded.ground[under], 0.0);
  EXPECT_LT(shaded.hours[under], grid.hours[under] - 3);
}

TEST(SunHours, RootFacesAreGroundOnlyNearTheFloorAndPlansLieUnderTheGarden) {
  TestSession s;
  s.face({{0, 0, 5}, {kMetre, 0, 5}, {kMetre, kMetre, 5}, {0, kMetre, 5}});
  s.face({{2 * kMetre, 0, 20}, {3 * kMetre, 0, 20}, {3 * kMetre, kMetre, 20}, {2 * kMetre, kMetre, 20}});
  // The side of 118 is just under 3 m, so the first row has three cells with centres near 0.5, 1.5
  // and 2.5 m. They lie under the face at 5, in the gap between the faces, and under the face at
  // 20, which is too high to be ground and covers its cell.
  const SunHoursGrid grid = computed(s, plan_square(0, 0, 118), {{6, 21}});
  EXPECT_NEAR(grid.ground[0].value(), 5, 1e-4);
  EXPECT_EQ(grid.ground[1], 0.0);
  EXPECT_FALSE(grid.ground[2]);

  // A flat plan or photo in a group of its own is where the garden stands, not a roof over it.
  for (const std::string_view name : {"Base drawing", "Site photo", "Base drawing 2"}) {
    TestSession plan;
    const InstanceId group = plan.box_group({0, 0, 0}, {kMetre, kMetre, 0.5});
    set_definition_name(model_mut(plan), plan.model.root.instances.at(group).definition, name).value();
    const SunHoursGrid under = computed(plan, plan_square(0, 0, kMetre), {{6, 21}});
    // The name must match in full: with a number added, the same flat box counts as a roof and its
    // cell has no ground.
    EXPECT_EQ(under.ground[0].has_value(), name != "Base drawing 2") << name;
  }
}

TEST(SunHours, AMapIsLeftOnceAndNeitherTheMapNorZonesCountAsGround) {
  TestSession s;
  s.run("garden_zone", {{"outline", square(0, 0, 118)}, {"kind", "lawn"}, {"name", "Lawn A"}});
  s.run("garden_zone", {{"outline", square(0, 0, 40)}, {"kind", "play"}});
  s.run("garden_zone", {{"outline", square(5000, 0, 100)}, {"kind", "wild"}});
  const Json first = s.run("sun_hours", {{"outline", square(0, 0, 118)}, {"when", "summer"}});
  // An outline of 118 at a spacing of 1 m gives 3 * 3 cells.
  EXPECT_EQ(first["cells"], 9);
  EXPECT_EQ(first["days"], "21 June");
  EXPECT_EQ(first["spacing_m"], 1);
  EXPECT_THAT(first["note"].get<std::string>(), testing::StartsWith("the model has no geo-location"));
  // This is a share of the cells, not a count: all nine are in full sun.
  EXPECT_EQ(first["full_sun"], 1);
  EXPECT_EQ(first["part_sun"], 0);
  ASSERT_EQ(first["zones"].size(), 2);  // the wild corner lies outside the garden
  EXPECT_EQ(first["zones"][0]["name"], "Lawn A");
  EXPECT_EQ(first["zones"][1]["kind"], "play");
  // The lawn has the same outline as the measured area, so both means come from the same cells.
  EXPECT_EQ(first["zones"][0]["mean_hours"], first["mean_hours"]);

  locate(s, 51);
  // Without an outline the zones span 5100 by 118. Columns of 100 make 51, and of the row centres
  // at 50 and 150 only the first is inside. The play zone ends at 40, short of the first centre at
  // 50.
  const Json second = s.run("sun_hours", {{"spacing", 100}});
  EXPECT_EQ(second["note"], nullptr);
  EXPECT_EQ(second["days"], "growing season");
  // The second run replaces the first map instead of adding another.
  EXPECT_EQ(map_count(s), 1);
  const ComponentInstance& map = s.model.root.instances.at(TestSession::id<InstanceId>(second["group"]));
  EXPECT_EQ(find_definition(s.model, map.definition)->name, "Sun hours (growing season)");
  EXPECT_TRUE(find_material(s.model.materials, "Sun hours 2"));
  // The extent of the zones is measured, on the ground below the first map and the zones: one row of cells has its
  // centres inside, and the play zone none.
  EXPECT_EQ(second["cells"], 51);
  const std::optional<SunHoursResult> stored = find_sun_hours_result(s.model);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->days, "season");
  ASSERT_EQ(stored->zones.size(), 2);
  EXPECT_EQ(stored->zones[1].name, "Wild corner");
  // Zone hours are stored as text with two decimals, so they may differ from the report by up to
  // half a hundredth.
  EXPECT_NEAR(stored->zones[1].hours, second["zones"][1]["mean_hours"].get<double>(), 0.005);
  const AttrValue* mean = lookup_attribute(s.model.attributes, map.definition, kSunHoursDictionary, "mean_hours");
  EXPECT_EQ(mean->value, (AttrValue{std::round(second["mean_hours"].get<double>() * 100) / 100}.value));

  // Removing the old map and adding the new one is a single undo step, so one undo brings the
  // summer map back.
  s.run("undo");
  EXPECT_EQ(find_sun_hours_result(s.model)->days, "summer");
  s.run("redo");
  set_tag_visible(model_mut(s).tags, find_tag(s.model.tags, "Sun hours").value(), false).value();
  // A map on a hidden tag is passed over as if there were none, although it is still in the model.
  EXPECT_FALSE(find_sun_hours_result(s.model));
  EXPECT_FALSE(first_shown_sun_hours_group(s.model));
}

TEST(SunHours, WithoutABoundaryOrZonesTheGroundIsMeasuredAndNoEarlierMap) {
  TestSession s;
  s.run("tag_add", {{"name", "Terrain"}});
  s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {"4m", "3m"}}, {"spacing", "1m"}});
  // Without `ids` this tags the selection, so it must come straight after the command that made
  // the terrain.
  s.run("tag_set", {{"tag", "Terrain"}});
  // A grown oak on the corner spreads its crown far past the ground, over the neighbours.
  s.run("garden_time", {{"years", 40}});
  s.run("place_plant", {{"species", "quercus-robur"}, {"position", {4 * kMetre, 3 * kMetre, 0}}});
  const Json measured = s.run("sun_hours", {{"when", "summer"}});
  EXPECT_EQ(measured["cells"], 12);
  // The map must end where the terrain ends, at 4 by 3 m, not at the edge of the crown.
  const Aabb map = model_bounds(s.model, SubtreeScope{{TestSession::id<InstanceId>(measured["group"])}});
  EXPECT_NEAR(map.min.x, 0, 1e-9);
  EXPECT_NEAR(map.min.y, 0, 1e-9);
  EXPECT_NEAR(map.max.x, 4 * kMetre, 1e-9);
  EXPECT_NEAR(map.max.y, 3 * kMetre, 1e-9);

  // Without a terrain the model is measured, but not the map that the run replaces.
  TestSession bare;
  bare.face({{0, 0, 0}, {4 * kMetre, 0, 0}, {4 * kMetre, 4 * kMetre, 0}, {0, 4 * kMetre, 0}});
  EXPECT_EQ(bare.run("sun_hours", {{"spacing", "5m"}})["cells"], 1);
  // The first map is a single cell 5 m wide. Were it measured as part of the model, this run would
  // find more than the 4 * 4 cells of the face.
  EXPECT_EQ(bare.run("sun_hours", {{"spacing", "1m"}})["cells"], 16);
}

TEST(SunHours, AShownMapIsOneNotHiddenByItselfItsTagOrAFolder) {
  TestSession s;
  s.run("sun_hours", {{"outline", square(0, 0, kMetre)}});
  const InstanceId map = first_shown_sun_hours_group(s.model).value();
  ComponentInstance& placed = model_mut(s).root.instances.at_mut(map);
  // The three ways of hiding are tried one at a time: the instance is shown again before the
  // folder is, and moving the tag into a visible folder changes nothing by itself.
  placed.hidden = true;
  EXPECT_FALSE(is_shown_sun_hours_group(s.model, s.model.root.instances.at(map)));
  model_mut(s).root.instances.at_mut(map).hidden = false;
  Model& model = model_mut(s);
  const TagFolderId folder = add_tag_folder(model.tags, "Analyses", std::nullopt).value();
  set_tag_folder(model.tags, s.model.root.instances.at(map).tag, folder).value();
  EXPECT_TRUE(is_shown_sun_hours_group(s.model, s.model.root.instances.at(map)));
  set_folder_visible(model_mut(s).tags, folder, false).value();
  EXPECT_FALSE(is_shown_sun_hours_group(s.model, s.model.root.instances.at(map)));
}

TEST(SunHours, RefusesWhatCannotBeMeasured) {
  TestSession s;
  expect_refusals(s, {{"sun_hours", "{}", "the model is empty: there is no garden to measure"}});
  s.box_group({0, 0, 0}, {10 * kMetre, 10 * kMetre, 3 * kMetre});
  // The limit on cells counts the whole rectangle around the outline: 301 * 300 = 90300, although
  // the triangle covers half of it. The 300 m square has exactly 90000 cells and passes that
  // limit, but 288 steps a day make 25,920,000 positions for each day. In the last case the box
  // covers the whole extent of the model, so no cell has ground.
  expect_refusals(
      s,
      {
          {"sun_hours", R"({"spacing": "0.24m"})", "`spacing` is 0.25…5 m"},
          {"sun_hours", R"({"spacing": "5.01m"})", "`spacing` is 0.25…5 m"},
          {"sun_hours", R"({"step": 4})", "`step` is 5…60 minutes"},
          {"sun_hours", R"({"step": 61})", "`step` is 5…60 minutes"},
          {"sun_hours", R"({"when": "lent"})", "is not season, spring, summer, autumn, winter or MM-DD"},
          {"sun_hours", R"({"outline": [[0,0,0],[10,0,0]]})", "`outline` needs at least three points"},
          {"sun_hours", R"({"outline": [[0,0,0],[3010,0,0],[3010,3000,0]], "spacing": 10})",
           "too many cells (at most 90000): use a larger `spacing`"},
          {"sun_hours", R"({"outline": [[0,0,0],[11811,0,0],[11811,11811,0],[0,11811,0]], "spacing": "1m", "step": 5})",
           "too much to compute: use a larger `spacing` or `step`"},
          {"sun_hours", "{}", "invalid parameters for `sun_hours`: no open ground in the garden to measure"},
      });
  // A refused run leaves neither a map nor its tag behind.
  EXPECT_EQ(map_count(s), 0);
  EXPECT_FALSE(find_tag(s.model.tags, "Sun hours"));
  // The end values of both ranges are themselves allowed. Both outlines lie west of the box, so
  // its roof does not cover them.
  for (const Json& args : {Json{{"spacing", "0.25m"}, {"step", 60}, {"outline", square(-kMetre, 0, kMetre)}},
                           Json{{"spacing", "5m"}, {"step", 5}, {"outline", square(-250, 0, 200)}}})
    EXPECT_EQ(s.run("sun_hours", args)["full_sun"], 1) << args;
}

TEST(SunHoursGrid, TheWorkIsBoundedBeforeAnyRayIsCast) {
  const TestSession s;
  const std::vector<Vec2> hectare = plan_square(0, 0, 100 * kMetre);
  // The same day repeated is not merged: 10000 cells * 288 steps * 13 days = 37,440,000. A
  // fourteenth day makes 40,320,000, which is over the limit.
  const std::vector<MonthDay> days(13, MonthDay{6, 21});
  EXPECT_TRUE(compute_sun_hours(s.model, hectare, days, kMetre, 5));  // 37,440,000 sun positions
  const std::vector<MonthDay> more(14, MonthDay{6, 21});
  EXPECT_EQ(compute_sun_hours(s.model, hectare, more, kMetre, 5).error(),
            "too much to compute: use a larger `spacing` or `step`");
  EXPECT_EQ(compute_sun_hours(s.model, hectare, {}, kMetre, 5).error(), "bad spacing, step or days");
  EXPECT_EQ(compute_sun_hours(s.model, hectare, days, 0, 5).error(), "bad spacing, step or days");
  EXPECT_EQ(compute_sun_hours(s.model, hectare, days, kMetre, 0.5).error(), "bad spacing, step or days");
  // Too few points mark no cell, so nothing is measured.
  const std::vector<Vec2> two{{0, 0}, {100, 100}};
  const SunHoursGrid line = compute_sun_hours(s.model, two, days, kMetre, 5).value();
  EXPECT_THAT(line.ground, testing::Each(std::nullopt));
}

TEST(SunHoursGrid, TheSameOnAnyNumberOfThreadsAndTheModelIsLeftAsItWas) {
  TestSession s;
  locate(s, 51);
  s.box_group({0, 0, 0}, {4 * kMetre, 4 * kMetre, 6 * kMetre});
  s.run("place_plant", {{"species", "betula-pendula"}, {"position", {-3 * kMetre, 2 * kMetre, 0}}});
  s.run("garden_time", {{"years", 10}, {"month", 1}});
  // Copied while the model shows January, so a month left switched by the April, June or August
  // days would show up in the last check.
  const Model before = s.model;
  const std::vector<Vec2> outline = plan_square(-8 * kMetre, -8 * kMetre, 16 * kMetre);
  const std::vector<MonthDay> days{{4, 21}, {6, 21}, {8, 21}, {6, 22}};
  SunHoursGrid alone;
  with_threads(1, [&] { alone = computed(s, outline, days, 20, 0.5 * kMetre); });
  // Compared exactly, without a tolerance, so a cell's sum must not depend on how the work is
  // divided among threads.
  with_threads(8, [&] { EXPECT_TRUE(computed(s, outline, days, 20, 0.5 * kMetre) == alone); });
  EXPECT_TRUE(s.model == before);
}

TEST(SunHoursGrid, EachDaySeesThePlantsOfItsMonthWhateverMonthTheModelShows) {
  TestSession s;
  locate(s, 51);
  s.box_group({2 * kMetre, -kMetre, 0}, {3 * kMetre, kMetre, 3 * kMetre});
  s.run("place_plant", {{"species", "betula-pendula"}, {"position", {0, 0, 0}}});
  const std::vector<Vec2> outline = plan_square(-4 * kMetre, -4 * kMetre, 8 * kMetre);
  // Sets the month the model shows and then measures, so each call changes the session for what
  // follows.
  const auto measured = [&](int shown, std::vector<MonthDay> days) {
    s.run("garden_time", {{"years", 20}, {"month", shown}});
    return computed(s, outline, std::move(days), 20, 0.5 * kMetre);
  };
  const SunHoursGrid june = measured(6, {{6, 21}}), january = measured(6, {{1, 15}});
  EXPECT_TRUE(measured(1, {{6, 21}}) == june);
  EXPECT_TRUE(measured(1, {{1, 15}}) == january);
  // Ground heights do not depend on the days measured, so adding January leaves them as in June.
  EXPECT_TRUE(measured(12, {{1, 15}, {6, 21}}).ground == june.ground);
  EXPECT_FALSE(june.hours == january.hours);
}

TEST(SunHoursGrid, CellsInsideByTheEvenOddRule) {
  const std::vector<Vec2> triangle{{0, 0}, {4, 0}, {0, 4}};
  // Centres at 0.5, 1.5, 2.5, 3.5 in both directions; those with x + y = 4 lie on the slanted edge, outside.
  EXPECT_THAT(grid_cell_mask(0, 0, 1, 4, triangle, 0, 16), ElementsAre(1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0));
  // The last two arguments are a range of cell indices, the end not included. Cell 5 has its
  // centre at (1.5, 1.5), inside; cell 6 has its centre at (2.5, 1.5), on the slanted edge.
  EXPECT_THAT(grid_cell_mask(0, 0, 1, 4, triangle, 5, 7), ElementsAre(1, 0));
  const std::vector<Vec2> two{{0, 0}, {4, 4}};
  EXPECT_THAT(grid_cell_mask(0, 0, 1, 4, two, 0, 16), testing::Each(0));
  // A centre level with a horizontal edge is inside below the edge's height only.
  const std::vector<Vec2> low{{0, 0}, {4, 0}, {4, 0.5}, {0, 0.5}};
  EXPECT_THAT(grid_cell_mask(0, 0, 1, 4, low, 0, 4), testing::Each(0));
}

TEST(SunHoursGrid, DaysOfTheYearHaveNoLeapDay) {
  // Days and months out of range are moved to the nearest valid one: 30 February becomes the 28th,
  // 31 + 28 = 59, and month 13 ends at 365.
  const struct {
    MonthDay day;
    int expected;
  } days[]{{{1, 1}, 1}, {{3, 1}, 60}, {{2, 30}, 59}, {{12, 31}, 365}, {{0, 0}, 1}, {{13, 40}, 365}, {{6, 21}, 172}};
  for (const auto& [day, expected] : days) EXPECT_EQ(sun_hours_day_of_year(day), expected) << +day.month;
}

TEST(ZoneHoursEntry, IsTheHoursATabAndTheName) {
  // The first tab ends the hours, so a name may hold tabs of its own and still be read back whole.
  const std::optional<AttrValue> entry = zone_hours_entry({{"mean_hours", 6.5}, {"name", "Terrace\tsouth"}});
  ASSERT_TRUE(entry);
  EXPECT_EQ(std::get<std::string>(entry->value), "6.50\tTerrace\tsouth");
  EXPECT_EQ(parse_zone_hours_entry(*entry), (ZoneHours{"Terrace\tsouth", 6.5}));
  EXPECT_EQ(std::get<std::string>(zone_hours_entry({{"mean_hours", 7}, {"name", ""}})->value), "7.00\t");
  EXPECT_EQ(parse_zone_hours_entry(*zone_hours_entry({{"mean_hours", 2.345678}, {"name", "x"}}))->hours, 2.35);
  // Hours must be a number and the name a text, both present; an empty name is accepted.
  for (const Json& zone : {Json{{"name", "x"}}, Json{{"mean_hours", "6"}, {"name", "x"}}, Json{{"mean_hours", 6}},
                           Json{{"mean_hours", 6}, {"name", 3}}, Json::array({6, "x"})})
    EXPECT_FALSE(zone_hours_entry(zone)) << zone;

  EXPECT_EQ(parse_zone_hours_entry(AttrValue{std::string("+1e1\tA")}), (ZoneHours{"A", 10}));
  EXPECT_EQ(parse_zone_hours_entry(AttrValue{std::string("-2.5\t")}), (ZoneHours{"", -2.5}));
  // All the text before the tab must be one finite decimal number. Signs and exponents are read,
  // but spaces, units, hexadecimal, infinity and a missing tab are refused.
  for (const std::string text :
       {"6.50 Terrace", " 6.50\tA", "6.50 \tA", "6.5h\tA", "inf\tA", "nan\tA", "\tA", "+-1\tA", "0x10\tA"})
    EXPECT_FALSE(parse_zone_hours_entry(AttrValue{text})) << text;
  EXPECT_FALSE(parse_zone_hours_entry(AttrValue{6.5}));
}

}  // namespace
}  // namespace qm
