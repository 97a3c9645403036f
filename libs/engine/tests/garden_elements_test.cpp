#include <cmath>

#include <gmock/gmock.h>

#include "engine/tests/command_expectations.h"
#include "engine/tests/fixtures/test_session.h"
#include "geom/polygon.h"
#include "json/json.h"
#include "model/components/definitions.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/terrain/terrain_index.h"
#include "model/tests/fixtures/shapes.h"
#include "model/tests/fixtures/terrains.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr double kMetre = 39.37007874015748;
constexpr double kCubicMetre = kMetre * kMetre * kMetre;

/// A terrain group of `width` by `depth` metres in squares of half a metre, its ground at z = x · `gradient`.
InstanceId sloped_terrain(TestSession& s, double width, double depth, double gradient) {
  const InstanceId terrain = TestSession::id<InstanceId>(
      s.run("sandbox_from_scratch",
            {{"origin", {0, 0, 0}}, {"size", {width * kMetre, depth * kMetre}}, {"spacing", kMetre / 2}})["group"]);
  Entities& ground = definition_mut(s.model, s.model.root.instances.at(terrain).definition).value()->entities;
  for (const VertexId v : ground.vertices.ids()) {
    Vec3& p = ground.vertices.at_mut(v).position;
    p.z = p.x * gradient;
  }
  for (const FaceId f : ground.faces.ids()) {
    Face& face = ground.faces.at_mut(f);
    face.plane = polygon_normal(loop_points(ground, face.outer)).value();
  }
  s.run("select", {{"ids", Json::array()}});
  return terrain;
}

Json metres(std::initializer_list<Vec2> points) {
  Json path = Json::array();
  for (const Vec2 p : points) path.push_back({p.x * kMetre, p.y * kMetre, 0});
  return path;
}

const ComponentDefinition& definition_of(const TestSession& s, const Json& group) {
  return *find_definition(s.model, s.model.root.instances.at(TestSession::id<InstanceId>(group)).definition);
}

/// What the element's own faces enclose, in cubic metres of its frame.
double element_volume(const TestSession& s, const Json& group) {
  return signed_volume(definition_of(s, group).entities) / kCubicMetre;
}

TEST(GardenSteps, ClimbTheSlopeByTheComfortRules) {
  TestSession s;
  sloped_terrain(s, 8, 4, 1.0 / 3);
  const Json made = s.run("garden_steps", {{"path", metres({{2, 2}, {5, 2}})}, {"grade", false}});
  // 1 m over 3 m: at least 6 risers of 190 mm, at most 10 treads of 280 mm, 7 near 150 mm.
  EXPECT_EQ(made["count"], 7);
  EXPECT_NEAR(made["riser_m"].get<double>(), 1.0 / 7, 1e-9);
  EXPECT_NEAR(made["tread_m"].get<double>(), 3.0 / 7, 1e-9);
  EXPECT_NEAR(made["step_rule_m"].get<double>(), 5.0 / 7, 1e-9);
  EXPECT_THAT(made["warnings"], ElementsAre("2 × riser + tread is 714 mm (comfortable steps: 600–700 mm)"));
  EXPECT_EQ(made["cut_m3"], 0);
  EXPECT_EQ(made["fill_m3"], 0);
  const ComponentDefinition& steps = definition_of(s, made["group"]);
  EXPECT_EQ(steps.name, "Steps");
  const StepsInfo& info = std::get<StepsInfo>(steps.garden.value());
  EXPECT_EQ(info.count, 7);
  EXPECT_NEAR(info.width, 1.2 * kMetre, 1e-9);
  EXPECT_NEAR(info.length, 3 * kMetre, 1e-9);
  const MaterialId paving = find_material(s.model.materials, "Paving Slabs").value();
  for (const auto& [id, face] : steps.entities.faces) EXPECT_EQ(face.attrs.front_material, paving);
  EXPECT_THAT(s.selection.ids(), ElementsAre(EntityId{TestSession::id<InstanceId>(made["group"])}));
  // The treads stand over a soffit one riser below the pitch: 1.5 risers deep on average.
  EXPECT_NEAR(element_volume(s, made["group"]), 1.2 * 3 * 1.5 / 7, 1e-9);

  // Drawn downhill, the same flight.
  const Json down = s.run("garden_steps", {{"path", metres({{5, 3}, {2, 3}})}, {"grade", false}});
  EXPECT_EQ(down["count"], 7);
  EXPECT_NEAR(element_volume(s, down["group"]), 1.2 * 3 * 1.5 / 7, 1e-9);
}

/// The terrain's height at a plan point, in metres.
double ground_at(const TestSession& s, InstanceId terrain, Vec2 metres) {
  const TerrainMesh mesh =
      whole_terrain(find_definition(s.model, s.model.root.instances.at(terrain).definition)->entities);
  return TerrainIndex(mesh).height(metres * kMetre).value().second / kMetre;
}

const std::vector<GradeRecord>& gradings_of(const TestSession& s, InstanceId terrain) {
  return std::get<TerrainInfo>(find_definition(s.model, s.model.root.instances.at(terrain).definition)->garden.value())
      .gradings;
}

TEST(GardenSteps, GradeTheGroundUnderThemToTheirPitchInOneStep) {
  TestSession s;
  const InstanceId terrain = sloped_terrain(s, 8, 6, 1.0 / 3);
  const Model before = s.model;
  // Across the slope and up it: the corridor is cut on the high side of the line and filled on the low.
  const Json made = s.run("garden_steps", {{"path", metres({{2, 1.5}, {5, 4.5}})}});
  EXPECT_EQ(made["count"], 7);
  // 2.9 / √2 m along the path of 3√2 m, which rises from 2/3 m.
  EXPECT_NEAR(ground_at(s, terrain, {3.2, 3.2}), 2.0 / 3 + 2.9 / 6, 1e-9);
  EXPECT_GT(made["cut_m3"].get<double>(), 0);
  EXPECT_GT(made["fill_m3"].get<double>(), 0);
  ASSERT_EQ(gradings_of(s, terrain).size(), 1);
  EXPECT_EQ(gradings_of(s, terrain).back().label, "Steps");
  EXPECT_NEAR(gradings_of(s, terrain).back().cut / kCubicMetre, made["cut_m3"].get<double>(), 1e-12);
  s.run("undo");
  EXPECT_TRUE(s.model == before);
}

TEST(GardenSteps, TakeTheCountAndLimitsGiven) {
  TestSession s;
  sloped_terrain(s, 8, 4, 1.0 / 3);
  const Json three = s.run("garden_steps", {{"path", metres({{2, 2}, {5, 2}})}, {"count", 3}, {"grade", false}});
  EXPECT_EQ(three["warnings"][0], "risers of 333 mm are higher than 190 mm");
  // A lower riser limit lowers the riser aimed at: 1 m in risers near 120 mm.
  const Json low =
      s.run("garden_steps", {{"path", metres({{2, 2}, {5, 2}})}, {"max_riser", "120mm"}, {"grade", false}});
  EXPECT_EQ(low["count"], 9);
}

TEST(GardenSteps, TheToolBuildsThemAlongAClickedPathAndTellsTheirCount) {
  TestSession s;
  sloped_terrain(s, 8, 4, 1.0 / 3);
  s.look_down(1);
  s.start("garden_steps");
  s.click(Vec3{2, 2, 0} * kMetre);
  s.click(Vec3{5, 2, 0} * kMetre);
  // 2 × 143 mm + 429 mm is a step longer than is comfortable, which the status tells as well.
  EXPECT_THAT(s.press("Enter").status,
              HasSubstr("(7 steps, riser 143 mm, tread 429 mm: 2 × riser + tread is 714 mm (comfortable steps: "
                        "600–700 mm))"));
  EXPECT_EQ(s.undo.size(), 2);  // the terrain, and the steps
}

TEST(GardenRamp, SlopesFromGroundToGroundWithinItsLimit) {
  TestSession s;
  sloped_terrain(s, 12, 3, 0.1);
  EXPECT_EQ(s.error("garden_ramp", {{"path", metres({{1, 1}, {11, 1}})}}),
            "the ramp would slope 10.0 % (at most 8.3 %): lengthen the path to at least 12.00 m");
  const Json up = s.run("garden_ramp", {{"path", metres({{1, 1}, {11, 1}})}, {"max_slope", 12}, {"grade", false}});
  EXPECT_NEAR(up["slope_percent"].get<double>(), 10, 1e-9);
  EXPECT_NEAR(up["length_m"].get<double>(), 10, 1e-9);
  const ComponentDefinition& ramp = definition_of(s, up["group"]);
  EXPECT_EQ(ramp.name, "Ramp");
  EXPECT_NEAR(std::get<RampInfo>(ramp.garden.value()).slope, 0.1, 1e-12);
  // A sheared slab: width × thickness × length.
  EXPECT_NEAR(element_volume(s, up["group"]), 1.2 * 0.15 * 10, 1e-9);
  const Json down = s.run("garden_ramp", {{"path", metres({{6, 2}, {2, 2}})}, {"max_slope", 12}, {"grade", false}});
  EXPECT_NEAR(down["slope_percent"].get<double>(), -10, 1e-9);
}

TEST(GardenRetainingWall, OnFlatGroundIsABoxWithItsCap) {
  TestSession s;
  sloped_terrain(s, 8, 6, 0);
  const Json made = s.run("garden_retaining_wall", {{"path", metres({{1, 3}, {7, 3}})}});
  EXPECT_EQ(made["side"], "left");
  EXPECT_NEAR(made["length_m"].get<double>(), 6, 1e-9);
  EXPECT_NEAR(made["max_height_m"].get<double>(), 0.1, 1e-9);
  EXPECT_NEAR(made["face_area_m2"].get<double>(), 0.6, 1e-9);
  const ComponentDefinition& wall = definition_of(s, made["group"]);
  EXPECT_EQ(wall.name, "Retaining Wall");
  const WallInfo& info = std::get<WallInfo>(wall.garden.value());
  EXPECT_NEAR(info.thickness, 0.2 * kMetre, 1e-9);
  ASSERT_EQ(wall.entities.instances.size(), 1);
  const ComponentDefinition& cap = *find_definition(s.model, (*wall.entities.instances.begin()).second.definition);
  EXPECT_EQ(cap.name, "Cap");
  const MaterialId concrete = find_material(s.model.materials, "Concrete").value();
  for (const auto& [id, face] : cap.entities.faces) EXPECT_EQ(face.attrs.front_material, concrete);
  // 200 mm thick from 300 mm below the ground to 100 mm above it; the cap 260 mm wide and 50 mm thick.
  EXPECT_NEAR(element_volume(s, made["group"]), 0.2 * 0.4 * 6, 1e-9);
  EXPECT_NEAR(signed_volume(cap.entities) / kCubicMetre, 0.26 * 0.05 * 6, 1e-9);

  const Json bare =
      s.run("garden_retaining_wall",
            {{"path", metres({{1, 5}, {7, 5}})}, {"cap", false}, {"side", "RIGHT"}, {"cap_material", "marzipan"}});
  EXPECT_EQ(bare["side"], "right");
  EXPECT_TRUE(definition_of(s, bare["group"]).entities.instances.empty());
}

TEST(GardenRetainingWall, LevelsTheHighGroundBehindAndStandsOnTheGroundInFront) {
  TestSession s;
  const InstanceId terrain = sloped_terrain(s, 8, 6, 0.1);
  // Up the y axis the high ground, at larger x, is on the right.
  const Json made = s.run("garden_retaining_wall", {{"path", metres({{4, 1}, {4, 5}})}});
  EXPECT_EQ(made["side"], "right");
  // Levelled at the far edge's height, 1.6 m behind the wall's axis; the wall 100 mm above it.
  EXPECT_NEAR(ground_at(s, terrain, {5, 3}), 0.56, 1e-9);
  EXPECT_NEAR(ground_at(s, terrain, {3.5, 3}), 0.35, 1e-9);
  // The wall stands 100 mm above the level, over the graded ground at its front face, which the grading keeps
  // but for the triangles that span the gap under the wall.
  const double front = ground_at(s, terrain, {3.9, 3});
  EXPECT_NEAR(front, 0.39, 0.05);
  const double highest = made["max_height_m"].get<double>();
  EXPECT_GE(highest, 0.66 - front - 1e-9);
  EXPECT_NEAR(highest, 0.66 - front, 0.01);
  EXPECT_NEAR(made["face_area_m2"].get<double>(), 4 * highest, 0.05);
  EXPECT_GT(made["fill_m3"].get<double>(), 0);
  EXPECT_EQ(gradings_of(s, terrain).back().label, "Retaining Wall");

  // The other way round, the same wall holds the same ground on its left; lowered ground in front makes it higher.
  const Json other = s.run("garden_retaining_wall", {{"path", metres({{4, 5}, {4, 1}})}, {"low_level", "0.06m"}});
  EXPECT_EQ(other["side"], "left");
  EXPECT_NEAR(ground_at(s, terrain, {3.5, 3}), 0.06, 1e-9);
  EXPECT_NEAR(other["max_height_m"].get<double>(), 0.6, 1e-9);
}

TEST(GardenElements, AScaledTerrainTakesLocalMeasuresAndAnswersTrueOnes) {
  TestSession s;
  const InstanceId terrain = sloped_terrain(s, 4, 2, 1.0 / 3);
  s.run("scale", {{"factor", 2}, {"center", {0, 0, 0}}, {"ids", {id_text(terrain)}}});
  s.run("select", {{"ids", Json::array()}});
  const Json made = s.run("garden_steps", {{"path", metres({{1, 2}, {7, 2}})}, {"grade", false}});
  // 2 m over 6 m, laid out by the rules in the terrain's own units: 7 risers of 1 / 7 m there.
  EXPECT_EQ(made["count"], 7);
  EXPECT_NEAR(made["riser_m"].get<double>(), 2.0 / 7, 1e-9);
  const StepsInfo& info = std::get<StepsInfo>(definition_of(s, made["group"]).garden.value());
  EXPECT_NEAR(info.width, 0.6 * kMetre, 1e-9);
  EXPECT_NEAR(info.length, 3 * kMetre, 1e-9);
}

TEST(GardenElements, RefuseWhatTheSlopeOrTheArgumentsDoNotAllow) {
  TestSession s;
  sloped_terrain(s, 8, 4, 1.0 / 3);
  const Model before = s.model;
  const std::string up = json::compact(metres({{2, 2}, {5, 2}}));
  const auto with = [&](std::string_view more) { return R"({"path": )" + up + std::string(more) + "}"; };
  expect_refusals(
      s,
      {
          {"garden_steps", R"({"path": [[100, 100, 0]]})", "`path` needs at least two points"},
          {"garden_steps", R"({"path": [[100, 100, 0], [100, 20, 0]]})",
           "the ground rises less than 3 cm along the path: draw a path or a ramp instead"},
          {"garden_steps", R"({"path": [[80, 100, 0], [100, 100, 0]], "max_riser": "80mm"})",
           "the path is too short for steps of this rise (each tread needs the minimum depth)"},
          {"garden_steps", R"({"path": [[100, 100, 0], [500, 100, 0]]})",
           "both ends of the path must be over the terrain"},
          {"garden_steps", R"({"path": [[1e10, 100, 0], [1e10, 200, 0]]})", "is not [x, y, z]"},
          {"garden_steps", with(R"(, "width": 0)"), "`width` must be positive"},
          {"garden_steps", with(R"(, "max_riser": "-1cm")"), "`max_riser` must be positive"},
          {"garden_steps", with(R"(, "min_tread": "1e400")"), R"(`min_tread` must be a length, got "1e400")"},
          {"garden_steps", with(R"(, "count": 4294967296)"), "`count` is too large"},
          {"garden_steps", with(R"(, "count": 0)"), "value out of range"},
          {"garden_steps", with(R"(, "count": 501)"), "value out of range"},
          {"garden_steps", with(R"(, "batter": "0:3")"),
           R"(`batter` must be like 2 or "1:2" (between 1:0.05 and 1:1000), got "0:3")"},
          {"garden_steps", with(R"(, "batter": 0.01)"), "got 0.01"},
          {"garden_steps", with(R"(, "material": "marzipan")"), R"(no material or library material named "marzipan")"},
          {"garden_ramp", with(R"(, "thickness": 0)"), "`thickness` must be positive"},
          {"garden_ramp", with(R"(, "max_slope": 0)"), "`max_slope` must be a percentage between 0 and 100"},
          {"garden_ramp", with(R"(, "max_slope": 101)"), "`max_slope` must be a percentage between 0 and 100"},
          {"garden_ramp", with(R"(, "max_slope": "steep")"), "`max_slope` must be a percentage between 0 and 100"},
          {"garden_retaining_wall", with(R"(, "side": "up")"), R"(`side` must be "left" or "right")"},
          {"garden_retaining_wall", with(R"(, "cap_thickness": 0)"), "`cap_thickness` must be positive"},
          {"garden_retaining_wall", with(R"(, "behind": 0)"), "`behind` must be positive"},
          {"garden_retaining_wall", with(R"(, "thickness": 0)"), "`thickness` must be positive"},
          {"garden_retaining_wall", with(R"(, "thickness": 1e10)"), "`thickness` must be a length, got 10000000000.0"},
          {"garden_area", R"({"type": "lawn", "outline": [[1e10, 0, 0], [1e10, 50, 0], [0, 50, 0]]})",
           "is not [x, y, z]"},
          {"garden_lawn", R"({"outline": [[10, 10, 0], [50, 10, 0], [50, 50, 0]], "thickness": "nan"})",
           R"(`thickness` must be a length, got "nan")"},
          {"garden_area", R"({"type": "moat", "outline": [[10, 10, 0], [50, 10, 0], [50, 50, 0]]})",
           R"(unknown area type "moat")"},
          // Along the terrain's edge, with the retained side off it.
          {"garden_retaining_wall", R"({"path": [[300, 0.5, 0], [20, 0.5, 0]], "side": "left"})",
           "the wall must be over the terrain"},
      });
  EXPECT_TRUE(s.model == before);
}

}  // namespace
}  // namespace qm
