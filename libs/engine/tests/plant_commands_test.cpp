/*
 * Runs the garden commands by name against an in-memory session and checks both the JSON answer
 * and the state left behind: model, selection, tool settings, undo history and written files.
 * Steps in a test build on each other, since a placed plant becomes the selection that
 * `plant_info` falls back on, and settings stored by one call serve the next. Plain numbers passed
 * as lengths are inches, while sizes in answers and in `PlantAttr` are metres. Limits are tested
 * in pairs, with the last accepted value run first and a value just beyond it listed among the
 * refusals.
 */
#include <gmock/gmock.h>

#include "engine/tests/command_expectations.h"
#include "engine/tests/near.h"
#include "json/json.h"
#include "model/garden/plant_definitions.h"
#include "model/garden/plant_growth.h"
#include "model/garden/planting_list.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

// Turns metres into the inches that commands take for a bare number, so `3 * kM` passed as a
// height comes back as a size of 3.
constexpr double kM = kInchesPerMeter;

// Looks the id up among the open context's instances; `at` throws when it is missing, which fails
// the test. The reference points into the model, so read it before running another command that
// may change the instances.
const ComponentInstance& instance(const TestSession& s, const Json& id) {
  return s.entities().instances.at(TestSession::id<InstanceId>(id));
}

// Counts definitions and not placed plants: many instances can share one definition, so this shows
// whether plants that are alike were really shared.
std::size_t plant_definitions(const TestSession& s) {
  std::size_t count = 0;
  for (const auto& [id, definition] : s.model.definitions) count += definition.plant ? 1 : 0;
  return count;
}

TEST(PlacePlant, PlantsTheChosenSpeciesAtTheOriginAndSelectsIt) {
  TestSession s;
  const Json first = s.run("place_plant");
  EXPECT_EQ(first["species"], "acer-campestre");
  EXPECT_EQ(instance(s, first["instance"]).transform, Mat4{});
  EXPECT_EQ(s.selection.instances, std::set{s.id<InstanceId>(first["instance"])});

  s.run("choose_plant", {{"species", "Silver birch"}});
  // No species is passed, so the one chosen just before is planted. A rotation of 90 degrees
  // carries the plant's own x axis onto world Y.
  const Json birch = s.run("plant", {{"position", Vec3{10, 20, 0}}, {"rotation", 90}});
  EXPECT_EQ(birch["species"], "betula-pendula");
  EXPECT_TRUE(near(instance(s, birch["instance"]).transform.axis(0), kUnitY));
  // Position and rotation belong to the instance, so a plant of the same species, size and year
  // reuses the birch's definition. The planting year belongs to the definition, so year 3 needs
  // another one.
  EXPECT_EQ(s.run("place_plant")["definition"], birch["definition"]);
  EXPECT_NE(s.run("place_plant", {{"planted", 3}})["definition"], birch["definition"]);
  // These three calls sit exactly on the limits and must pass: 36000 degrees, years -200 and 200,
  // and heights of 1 cm and 150 m.
  EXPECT_EQ(s.run("place_plant", {{"rotation", 36000}, {"planted", -200}})["species"], "betula-pendula");
  s.run("place_plant", {{"height", "1cm"}, {"planted", 200}});
  s.run("place_plant", {{"height", "150m"}});

  // The spread of 6000 is in inches, about 152.4 m, and so just over the 150 m limit.
  expect_refusals(s, {
                         {"place_plant", R"({"rotation": 36000.5})", "`rotation` must be a number of degrees"},
                         {"place_plant", R"({"planted": 200.5})", "`planted`: 200.5 is out of range (−200…200)"},
                         {"place_plant", R"({"height": "0.5cm"})", "`height` must be a length between 1 cm and 150 m"},
                         {"place_plant", R"({"spread": 6000})", "`spread` must be a length between 1 cm and 150 m"},
                         {"place_plant", R"({"position": [1e10, 0, 0]})", "got [10000000000.0,0,0]"},
                         {"place_plant", R"({"species": "Rosa nonexistent"})",
                          "unknown plant species `Rosa nonexistent` (see plant_library)"},
                     });
}

TEST(PlacePlant, GivesOneDimensionTheOtherFromTheSpecies) {
  TestSession s;
  const Json answer = s.run("place_plant", {{"species", "fagus-hedge"}, {"height", 3 * kM}});
  const PlantAttr& plant = *plant_of(s.model, s.id<DefinitionId>(answer["definition"]));
  // Height comes first and spread second, both in metres. Only the height was given, so 0.6 is the
  // hedge species' own spread.
  EXPECT_EQ(plant.size, (std::array<double, 2>{3, 0.6}));
}

TEST(ScatterPlants, FillsRowsBedsAndFacesAroundTheirHoles) {
  TestSession s;
  // When both `line` and `area` are given the line is used, so the one-point area, which encloses
  // nothing, causes no refusal.
  const Json row = s.run("scatter_plants", {{"species", "carpinus-hedge"},
                                            {"line", {Vec3{0, 0, 0}, Vec3{100, 100, 0}}},
                                            {"spacing", 10},
                                            {"area", {Vec3{0, 0, 0}}}});
  // The line is about 141.4 long; at a spacing of 10 that makes 14 whole steps, plus the plant at
  // the start.
  EXPECT_EQ(row["count"], 15);
  // Hedge plants in a row are turned to run along it, here the diagonal. The same kind of plant
  // filling an area, further down, keeps its x axis on world X.
  for (const Json& id : row["instances"])
    EXPECT_TRUE(near(instance(s, id).transform.axis(0), Vec3{1, 1, 0} / std::sqrt(2)));
  EXPECT_EQ(s.selection.instances.size(), 15u);

  const Json bed = s.run(
      "scatter_plants",
      {{"species", "fagus-hedge"}, {"area", {Vec3{0, 0, 0}, Vec3{100, 0, 0}, Vec3{100, 100, 0}}}, {"spacing", 10}});
  for (const Json& id : bed["instances"]) EXPECT_EQ(instance(s, id).transform.axis(0), kUnitX);

  s.face({{200, 0, 0}, {400, 0, 0}, {400, 200, 0}, {200, 200, 0}});
  // Drawn inside the first face, this square becomes a hole in it. The larger face can then be
  // recognised as the one with an inner loop, without relying on the order in which ids are given.
  s.face({{250, 50, 0}, {350, 50, 0}, {350, 150, 0}, {250, 150, 0}});
  FaceId outer;
  for (const auto& [id, face] : s.entities().faces) {
    if (!face.inner.empty()) outer = id;
  }
  const Json around =
      s.run("scatter_plants", {{"face", outer}, {"species", "vinca-minor"}, {"spacing", 20}, {"seed", 3}});
  // The bed is 200 by 200 less a hole of 100 by 100, or 30000 square inches. A plain grid of 20 by
  // 20 cells would give about 75 plants, so the bound leaves wide room for how the bed is filled.
  EXPECT_GT(around["count"].get<int>(), 20);
  for (const Json& id : around["instances"]) {
    const Vec3 p = instance(s, id).transform.translation();
    EXPECT_FALSE(p.x > 250 && p.x < 350 && p.y > 50 && p.y < 150) << json::compact(p);
  }
  EXPECT_EQ(around["spacing"], 20.0);
  // Three scatters of three species have left three definitions, however many instances each one
  // placed.
  EXPECT_EQ(plant_definitions(s), 3u);

  // Scatters the same line with a given seed and returns the transforms in the order of the
  // answer. Each call plants on top of the earlier ones, so the transforms are read through the
  // answer's ids and not from the whole model.
  const auto turns = [&](std::uint64_t seed) {
    const Json answer =
        s.run("scatter_plants", {{"line", {Vec3{0, 500, 0}, Vec3{100, 500, 0}}}, {"seed", seed}, {"spacing", 20}});
    std::vector<Mat4> placed;
    for (const Json& id : answer["instances"]) placed.push_back(instance(s, id).transform);
    return placed;
  };
  EXPECT_EQ(turns(5), turns(5));
  EXPECT_NE(turns(5), turns(6));

  // A triangle a tenth of an inch wide has room for no plant. That is a successful scatter with a
  // count of 0, and it clears the selection left by the previous one.
  const Json none = s.run("scatter_plants", {{"area", {Vec3{0, 0, 0}, Vec3{0.1, 0, 0}, Vec3{0.1, 0.1, 0}}}});
  EXPECT_EQ(none["count"], 0);
  EXPECT_TRUE(s.selection.empty());

  // The refusals separate an id of the wrong kind (`e5`) from a well-formed face id that does not
  // exist (`f999`). A line of 10000 at spacing 1 would need 10001 plants, twice the limit of 5000.
  expect_refusals(
      s, {
             {"scatter_plants", R"({})", "give `line`, `area` or `face`"},
             {"scatter_plants", R"({"face": "e5"})", "`face`: `\"e5\"` is not a face id"},
             {"scatter_plants", R"({"face": "f999"})", "entity not found: f999"},
             {"scatter_plants", R"({"line": [[0,0,0],[10,0,0]], "spacing": 0.4})", "the spacing is too small"},
             {"scatter_plants", R"({"line": [[0,0,0],[10000,0,0]], "spacing": 1})",
              "too many plants (at most 5000 per scatter); use a larger spacing"},
             {"scatter_plants", R"({"line": [[0,0,0],[10,0,0]], "jitter": 0.6})", "`jitter` must be between 0 and 0.5"},
         });
}

TEST(GardenTime, GrowsPlantsAndReportsTheSeason) {
  TestSession s;
  EXPECT_EQ(s.run("garden_time"),
            json::parse(R"({"years": 0.0, "month": 6, "season": "summer", "plants": 0})").value());
  const Json placed = s.run("place_plant", {{"species", "acer-campestre"}});
  // Copied after planting and before time moves, so that a single undo can be compared with it
  // further down.
  const Model before = s.model;
  const Json grown = s.run("garden_time", {{"years", 10}, {"month", " Jan "}});
  EXPECT_EQ(grown, json::parse(R"({"years": 10.0, "month": 1, "season": "winter", "plants": 1})").value());
  // `plants` counts those regrown by this call, not those in the garden. Repeating the same time
  // regrows none and adds no undo step, which is why one undo below gets back to `before`.
  EXPECT_EQ(s.run("garden_time", {{"years", 10}, {"month", 1}})["plants"], 0);
  EXPECT_FALSE(s.run("plant_info")["leaves"]);
  s.run("undo");
  EXPECT_TRUE(s.model == before);

  // Months may be numbers, digit strings with a leading zero or plus sign, or names shortened to
  // any unambiguous length tried here, with surrounding blanks and case ignored.
  const std::pair<Json, int> months[]{{" Sept ", 9}, {"jun", 6}, {"jul", 7}, {"mar", 3},
                                      {"may", 5},    {"03", 3},  {"+4", 4},  {12, 12}};
  for (const auto& [month, number] : months) EXPECT_EQ(s.run("garden_time", {{"month", month}})["month"], number);
  // `ju` could be June or July, so it is refused. 3.0 is refused although it is whole, because a
  // JSON number must be an integer here.
  for (const Json& bad : {Json("ju"), Json(3.0), Json(13), Json("+"), Json(-1), Json(true), Json("")}) {
    EXPECT_THAT(s.error("garden_time", {{"month", bad}}), testing::HasSubstr("is not a month (1…12 or a name)"));
  }
  // March still counts as winter and April is the first month of spring, which pins the edge
  // between the two seasons.
  EXPECT_EQ(s.run("garden_time", {{"month", 3}})["season"], "winter");
  EXPECT_EQ(s.run("garden_time", {{"month", 4}})["season"], "spring");
  s.run("garden_time", {{"years", 200}});
  expect_refusals(s, {{"garden_time", R"({"years": 200.01})", "`years`: 200.01 is out of range (0…200)"},
                      {"garden_time", R"({"years": -1})", "`years`: -1 is out of range (0…200)"}});

  // South of the equator January is summer, and moving there regrows the plants.
  s.run("garden_time", {{"month", 1}});
  // A southern latitude swaps the seasons while the month stays 1. The maple had no leaves in a
  // northern January, so finding leaves on it now proves that the move itself regrew it.
  s.run("add_location", {{"latitude", -33}, {"longitude", 151}});
  EXPECT_EQ(s.run("garden_time")["season"], "summer");
  EXPECT_TRUE(s.run("plant_info", {{"id", placed["instance"]}})["leaves"]);
}

TEST(PlantDisplay, ShowsPlantsSymbolsOrBoth) {
  TestSession s;
  EXPECT_EQ(s.run("plant_display"), json::parse(R"({"plants": true, "symbols": false})").value());
  // `mode` sets both flags at once, and a flag named in the same call overrides it: `plan` alone
  // turns plants off, while `plan` with `plants` true shows both.
  EXPECT_EQ(s.run("plant_display", {{"mode", " PLAN "}}), json::parse(R"({"plants": false, "symbols": true})").value());
  EXPECT_EQ(s.run("plant_display", {{"mode", "plan"}, {"plants", true}}),
            json::parse(R"({"plants": true, "symbols": true})").value());
  s.run("tag_folder_visibility", {{"folder", "Garden"}, {"visible", false}});
  // Hiding the Garden folder outweighs the display switch, so the answer reports what can be seen
  // and not what was asked for.
  EXPECT_EQ(s.run("plant_display", {{"plants", true}})["plants"], false);
  expect_refusals(s, {{"plant_display", R"({"mode": "flat"})", "`mode` is 3d, plan or both"},
                      {"plant_display", R"({"symbols": 1})", "`symbols`: 1 is not true/false"}});
}

TEST(PlantSchedule, ListsThePlantedSpeciesAndWritesThemOut) {
  TestSession s;
  const Json empty = s.run("plant_schedule");
  // An empty garden still yields the CSV text that `planting_csv` makes of no rows. `path` appears
  // in the answer only once a file has been asked for.
  EXPECT_EQ(empty["csv"], planting_csv({}));
  EXPECT_THAT(empty["rows"], SizeIs(0));
  EXPECT_FALSE(empty.contains("path"));

  // Three birches in two different years: the row must count 3 but list each year once, as 0 and
  // 5.
  for (double year : {0.0, 0.0, 5.0}) s.run("place_plant", {{"species", "betula-pendula"}, {"planted", year}});
  // A tree that already stands is not something to plant, so the oak must not appear among the
  // three rows below.
  s.run("existing_tree", {{"species", "quercus-robur"}, {"age", 10}});
  s.run("place_plant", {{"species", "acer-campestre"}, {"planted", 0.5}});
  const Json group = s.run("make_group", {{"ids",
                                           {s.run("place_plant", {{"species", "vinca-minor"}})["instance"],
                                            s.run("place_plant", {{"species", "vinca-minor"}})["instance"]}}});
  // Copying the group doubles the two periwinkles inside it, so the schedule has to count through
  // groups to reach 4.
  s.run("move", {{"ids", {group["instance"]}}, {"vector", Vec3{100, 0, 0}}, {"copy", true}});

  const Json schedule = s.run("plant_schedule", {{"path", "plants.csv"}});
  EXPECT_EQ(schedule["path"], "plants.csv");
  EXPECT_EQ(text_of(s.files.at("plants.csv")), schedule["csv"].get<std::string>());
  const Json rows = schedule["rows"];
  ASSERT_THAT(rows, SizeIs(3));
  // The maple was planted after the birches yet comes first, so rows do not follow planting order.
  EXPECT_EQ(rows[0]["species"], "acer-campestre");
  EXPECT_EQ(rows[0]["planted"], Json::array({0.5}));
  EXPECT_EQ(rows[1]["count"], 3);
  EXPECT_EQ(rows[1]["planted"], Json::array({0.0, 5.0}));
  EXPECT_EQ(rows[2]["count"], 4);
  // The last CSV field joins the distinct planting years with semicolons, since a comma would
  // start a new column.
  EXPECT_THAT(schedule["csv"].get<std::string>(), testing::HasSubstr(",tree,3,5,2,0.6,18,8,25,deciduous,,0;5\n"));

  // A bare session holds the same model but has no file output. The command is executed directly
  // here because its error is the result under test.
  Session closed;
  closed.model = s.model;
  const auto refused = execute_command(closed, "plant_schedule", {{"path", "plants.csv"}});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), testing::HasSubstr("no file output"));

  // A confining file output puts the file elsewhere, and the answer says where.
  closed.file_output = [](const std::string& path, ByteView) -> Result<std::string> { return "/site/" + path; };
  // The answer carries the path returned by the file output, not the one requested; a caller that
  // repeated its own argument would point at the wrong place.
  EXPECT_EQ(execute_command(closed, "plant_schedule", {{"path", "plants.csv"}}).value()["path"], "/site/plants.csv");
}

TEST(PlantLibraryCommand, FiltersAndChooses) {
  TestSession s;
  // This pins the size of the library, as the count of hedges below does for its type. Adding or
  // removing a species means updating these numbers.
  EXPECT_THAT(s.run("plant_library")["species"], SizeIs(74));
  const Json hedges = s.run("plant_library", {{"type", " HEDGE "}})["species"];
  EXPECT_THAT(hedges, SizeIs(6));
  EXPECT_EQ(hedges[0]["id"], "fagus-hedge");
  EXPECT_EQ(hedges[0]["colors"]["winter"], "#a9733a");
  EXPECT_EQ(hedges[0]["planting_height"], 0.6);
  EXPECT_EQ(hedges[0]["sun"], "full|partial");
  // `PART` is accepted as another spelling of `partial`, so the two answers must be identical.
  EXPECT_EQ(s.run("plant_library", {{"sun", "PART"}})["species"],
            s.run("plant_library", {{"sun", "partial"}})["species"]);
  // A blank query filters nothing. A minimum height above the maximum is not an error either; it
  // simply matches no species.
  EXPECT_THAT(s.run("plant_library", {{"query", "   "}})["species"], SizeIs(74));
  EXPECT_THAT(s.run("plant_library", {{"query", "BIRCH"}})["species"], SizeIs(1));
  EXPECT_THAT(s.run("plant_library", {{"min_height", 10}, {"max_height", 5}})["species"], SizeIs(0));
  expect_refusals(s, {{"plant_library", R"({"type": "hedges"})", "unknown type `hedges`"},
                      {"plant_library", R"({"sun": "moon"})", "`sun` is full, partial or shade"},
                      {"choose_plant", R"({})", "`species` is required"}});

  // Choosing plants nothing: it stores the species, size and year for the planting tool. The
  // height goes in as inches and is kept as 5 metres, with the spread left unset.
  const Json chosen = s.run("choose_plant", {{"species", "quercus-robur"}, {"height", 5 * kM}, {"planted", -3}});
  EXPECT_EQ(chosen["id"], "quercus-robur");
  EXPECT_EQ(chosen["size"][0], 5.0);
  EXPECT_EQ(s.plant_tool_size, (PlantToolSize{5, std::nullopt}));
  EXPECT_EQ(s.plant_tool_planted, -3);
  // A size belongs to the choice it came with. Choosing again without one clears the stored size
  // instead of applying the oak's 5 m to the next plant.
  EXPECT_FALSE(s.run("choose_plant", {{"species", "English oak"}}).contains("size"));
  EXPECT_EQ(s.plant_tool_size, PlantToolSize{});
}

TEST(PlantInfo, DescribesAPlantAndEditsMoveIt) {
  TestSession s;
  expect_refusals(s, {{"plant_info", R"({})", "`id` is required (or select one plant)"}});
  // Planted in year 5 but viewed in year 2, the maple is not in the ground yet. Its age stays at 0
  // instead of becoming -3, and its height is the one it starts with.
  const Json later = s.run("place_plant", {{"species", "acer-campestre"}, {"planted", 5}});
  s.run("garden_time", {{"years", 2}});
  const Json info = s.run("plant_info");
  EXPECT_EQ(info["not_planted_yet"], true);
  EXPECT_EQ(info["age"], 0.0);
  EXPECT_EQ(info["height_now"], info["height_start"]);
  EXPECT_EQ(info["instance"], later["instance"]);
  EXPECT_EQ(s.run("entity_info", {{"id", later["instance"]}})["plant"]["species"], "acer-campestre");

  const FaceId face = s.face({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const Json group = s.run("make_group", {{"ids", {face}}});
  // Three ways to miss: a face and a group are entities but no plants, while `d2` names a
  // definition and so is no entity id at all.
  expect_refusals(s, {{"plant_info", fmt::format(R"({{"id": "{}"}})", id_text(face)), "not a plant"},
                      {"plant_info", R"({"id": "d2"})", "`id`: `d2` is not an entity id"},
                      {"plant_info", json::compact(Json{{"id", group["instance"]}}), "not a plant"},
                      {"edit_plant", json::compact(Json{{"id", later["instance"]}, {"species", "nothing"}}),
                       "unknown plant species `nothing`"}});

  // The age is counted from year 0, though the garden stands at year 2 here. Back at year 0 the
  // tree is 10 years old; counted from year 2 it would be 8.
  const Json kept = s.run("existing_tree", {{"species", "betula-pendula"}, {"age", 10}});
  s.run("garden_time", {{"years", 0}});
  const Json old = s.run("plant_info", {{"id", kept["instance"]}});
  EXPECT_EQ(old["existing"], true);
  EXPECT_EQ(old["age"], 10.0);

  const Json sized = s.run("edit_plant", {{"id", later["instance"]}, {"height", 3 * kM}, {"spread", 2 * kM}});
  // Only the spread is given, so the height of 3 m from the previous edit is kept. The definition
  // made by that edit has no instance left and is removed.
  const Json wider = s.run("edit_plant", {{"id", later["instance"]}, {"spread", 4 * kM}});
  EXPECT_EQ(plant_of(s.model, s.id<DefinitionId>(wider["definition"]))->size, (std::array<double, 2>{3, 4}));
  EXPECT_EQ(find_definition(s.model, s.id<DefinitionId>(sized["definition"])), nullptr);
  // `natural_size` wins over a height in the same call: the stored size is emptied, so the species
  // decides both dimensions again.
  const Json natural = s.run("edit_plant", {{"id", later["instance"]}, {"natural_size", true}, {"height", 2 * kM}});
  EXPECT_FALSE(plant_of(s.model, s.id<DefinitionId>(natural["definition"]))->size);

  // Two maples with different histories end with the same species, year and natural size, so their
  // edits must arrive at one shared definition.
  const Json other = s.run("place_plant", {{"species", "acer-campestre"}});
  const Json moved = s.run("edit_plant", {{"id", other["instance"]}, {"planted", 9}});
  const Json same = s.run("edit_plant", {{"id", later["instance"]}, {"planted", 9}});
  EXPECT_EQ(moved["definition"], same["definition"]);
}

TEST(ExistingTree, KeepsATreeAsOldAsItsSize) {
  TestSession s;
  // Takes the arguments by reference and copies them, because the species is added to each call
  // before it runs.
  const auto age = [&](const Json& args) {
    Json call = args;
    call["species"] = "tree-unknown";
    return s.run("existing_tree", call)["age"].get<double>();
  };
  // Ages become whole years and are at least 1, so 0 gives 1 and 12.5 gives 13.
  EXPECT_EQ(age({{"age", 0}}), 1);
  EXPECT_EQ(age({{"age", 12.5}}), 13);
  // A given age wins over a height in the same call, so the one-inch height does not change the 5
  // years.
  EXPECT_EQ(age({{"age", 5}, {"height", 1}}), 5);
  // With a height alone the age is worked out from it, and the tree still measures exactly what
  // was given. The planting year is minus that age, which puts it before year 0.
  const Json tall = s.run("existing_tree", {{"species", "tree-unknown"}, {"height", 8 * kM}});
  EXPECT_NEAR(tall["height_now"].get<double>(), 8, 1e-9);
  EXPECT_EQ(tall["planted"].get<double>(), -tall["age"].get<double>());
  EXPECT_EQ(s.selection.instances, std::set{s.id<InstanceId>(tall["instance"])});
  // `crown` is a radius and `spread_now` a full width, so 2 m in gives 4 m out.
  EXPECT_NEAR(s.run("existing_tree", {{"species", "tree-unknown"}, {"crown", 2 * kM}})["spread_now"].get<double>(), 4,
              1e-9);
  const Json giant = s.run("existing_tree", {{"species", "tree-unknown"}, {"height", 40 * kM}});
  EXPECT_EQ(giant["age"], 50.0);
  EXPECT_NEAR(giant["height_now"].get<double>(), 40, 1e-9);
  // All the trees above are ones to keep, so the planting schedule stays empty.
  EXPECT_THAT(s.run("plant_schedule")["rows"], SizeIs(0));
  expect_refusals(
      s,
      {{"existing_tree", R"({})", "`species` is required (see plant_library)"},
       {"existing_tree", R"({"species": "tree-unknown"})", "`age` (years), `height` or `crown` (now) is required"},
       {"existing_tree", R"({"species": "tree-unknown", "age": 200.5})", "`age`: 200.5 is out of range (0…200 years)"},
       {"existing_tree", R"({"species": "tree-unknown", "height": 0})", "`height` must be a positive length"},
       {"existing_tree", R"({"species": "tree-unknown", "crown": -1})",
        "`crown` must be a positive length (the crown's radius)"}});
}

TEST(GardenHedge, PlantsAlongItsRunsAndKeepsItsSettings) {
  TestSession s;
  // Without a line the command plants nothing and only stores its settings, which later calls use:
  // the straight run below names no species.
  const Json settings = s.run("garden_hedge", {{"species", "Hornbeam hedge"}, {"height", 1.5 * kM}});
  EXPECT_EQ(settings["count"], 0);
  EXPECT_EQ(settings["species"], "carpinus-hedge");
  EXPECT_EQ(settings["height"], 1.5);
  EXPECT_EQ(s.hedge_species, "carpinus-hedge");

  const Json straight = s.run("garden_hedge", {{"line", {Vec3{0, 0, 0}, Vec3{10 * kM, 0, 0}}}, {"spacing", 2.5 * kM}});
  // 10 m at 2.5 m is four steps, plus the plant at the start.
  EXPECT_EQ(straight["count"], 5);
  EXPECT_NEAR(straight["length"].get<double>(), 10, 1e-12);
  EXPECT_EQ(straight["first"], straight["instances"][0]);

  // Spacing is measured along the whole 6 m path and carries on round the corner. Plants stand at
  // 0, 2, 4 and 6 m, so the third is 1 m up the second run and turned along it, and none stands on
  // the corner itself.
  const Json corner = s.run(
      "garden_hedge", {{"line", {Vec3{0, 0, 0}, Vec3{3 * kM, 0, 0}, Vec3{3 * kM, 3 * kM, 0}}}, {"spacing", 2 * kM}});
  ASSERT_EQ(corner["count"], 4);
  const ComponentInstance& third = instance(s, corner["instances"][2]);
  EXPECT_TRUE(near(third.transform.translation(), Vec3{3 * kM, 1 * kM, 0}));
  EXPECT_TRUE(near(third.transform.axis(0), kUnitY));

  s.run("garden_hedge", {{"existing", true}, {"species", "fagus-hedge"}});
  const Json old = s.run("garden_hedge", {{"line", {Vec3{0, 500, 0}, Vec3{100, 500, 0}}}});
  // With `existing` set and no year given, the hedge counts as planted in year -6. A year in the
  // call takes precedence, as the next run shows with -200.
  EXPECT_EQ(plant_of(s.model, instance(s, old["first"]).definition)->planted, -6);
  const Json given = s.run("garden_hedge", {{"line", {Vec3{0, 600, 0}, Vec3{100, 600, 0}}}, {"planted", -200}});
  EXPECT_EQ(plant_of(s.model, instance(s, given["first"]).definition)->planted, -200);

  // An unknown species name is cut to 64 characters in the message, so the 70 letters sent here
  // come back as 64.
  expect_refusals(
      s, {{"garden_hedge", R"({"species": "acer-campestre"})",
           "Field maple is not a hedge; hedges are fagus-hedge, carpinus-hedge, taxus-hedge, "
           "ligustrum-ovalifolium, crataegus-hedge, prunus-laurocerasus"},
          {"garden_hedge", json::compact(Json{{"species", std::string(70, 'x')}}),
           "unknown plant species `" + std::string(64, 'x') + "` (see plant_library)"},
          {"garden_hedge", R"({"existing": 1})", "`existing` is true or false"},
          {"garden_hedge", R"({"planted": 200.5, "line": [[0,0,0],[9,0,0]]})", "`planted`: 200.5 is out of range"},
          {"garden_hedge", R"({"line": [[0,0,0],[9,0,0]], "spacing": 0.1})", "the spacing is too small"}});
}

TEST(Plants, LastThroughSaveAndOpenAndSurviveALostSpecies) {
  TestSession s;
  s.run("scatter_plants", {{"species", "lavandula-angustifolia"}, {"line", {Vec3{0, 0, 0}, Vec3{100, 0, 0}}}});
  // A kept tree differs from a planted one in how it is stored, so both kinds go through the file,
  // along with a garden time that is not the default.
  s.run("existing_tree", {{"species", "tree-columnar"}, {"age", 20}, {"position", Vec3{0, 200, 0}}});
  s.run("garden_time", {{"years", 7}, {"month", 11}});
  const Model before = s.model;
  s.run("save", {{"path", "garden.qmo"}});
  s.run("new");
  s.run("open", {{"path", "garden.qmo"}});
  // Whole models are compared, so anything dropped or rounded by saving and opening shows up here.
  EXPECT_TRUE(s.model == before);

  // A species that the library no longer holds: its plants stay as they were and leave the schedule.
  Model lost = s.model;
  for (const auto& [id, definition] : s.model.definitions) {
    if (definition.plant && definition.plant->species == "lavandula-angustifolia") {
      // The loop walks the session's model while the edit goes to the copy, so the map being
      // iterated is not changed.
      definition_mut(lost, id).value()->plant->species = "lavandula-gone";
    }
  }
  replace_document(s, lost);
  s.run("save", {{"path", "lost.qmo"}});
  s.run("open", {{"path", "lost.qmo"}});
  // The lavender has no library entry to list and the columnar tree is one to keep, so no row
  // remains.
  EXPECT_THAT(s.run("plant_schedule")["rows"], SizeIs(0));
  const Model opened = s.model;
  // Moving from year 7 to year 1 would regrow a known species. The lost one has no growth to
  // follow, so its geometry must stay equal to that in the opened file.
  s.run("garden_time", {{"years", 1}});
  for (const auto& [id, definition] : opened.definitions) {
    if (definition.plant && definition.plant->species == "lavandula-gone") {
      EXPECT_TRUE(s.model.definitions.at(id).entities == definition.entities);
    }
  }
}

}  // namespace
}  // namespace qm
