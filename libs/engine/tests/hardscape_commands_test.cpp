/*
 * Runs the garden area commands by name on a fresh TestSession and checks both the JSON they
 * answer with and the model they leave behind. Most tests first lay a level terrain, because an
 * area must lie over one, and then look up the new group's definition through the id in the
 * answer. Lengths in the model are inches while the answers are metric, so expected values are
 * built from kMetre. The later tests ask which group counts as the terrain below a point, and how
 * areas fare on terrain that is scaled or temporarily flattened.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include <gmock/gmock.h>

#include "engine/editing/terrain_below.h"
#include "engine/tests/command_expectations.h"
#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

// Model units in a metre: a square with sides of 2 * kMetre measures 4 m².
constexpr double kMetre = 39.37007874015748;

// Lays a level square terrain with one corner at the origin and returns the id of its group. The
// selection is emptied afterwards, since the area commands can also take their outline from a
// selected face.
InstanceId flat_terrain(TestSession& s, double side = 1000) {
  const InstanceId terrain = TestSession::id<InstanceId>(
      s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {side, side}}, {"spacing", 100}})["group"]);
  s.run("select", {{"ids", Json::array()}});
  return terrain;
}

// The ring runs counterclockwise seen from above, starts at its lowest x and y, and does not
// repeat the first corner at the end.
Json square(double x, double y, double side) {
  return {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
}

// Looks among the instances at the root only, so it suits groups made while no group is open. The
// reference points into the session's model.
const ComponentDefinition& definition_of(const TestSession& s, const Json& group) {
  return *find_definition(s.model, s.model.root.instances.at(TestSession::id<InstanceId>(group)).definition);
}

TEST(HardscapeCommands, APathIsAGravelSlabWithItsMeasures) {
  TestSession s;
  flat_terrain(s);
  const Json made = s.run("garden_path", {{"outline", square(100, 100, 2 * kMetre)}});
  EXPECT_EQ(made["type"], "path");
  EXPECT_NEAR(made["plan_area_m2"].get<double>(), 4, 1e-9);
  // On level ground the surface is as large as its plan; only a slope would make the two differ.
  EXPECT_NEAR(made["surface_area_m2"].get<double>(), 4, 1e-9);
  EXPECT_NEAR(made["volume_m3"].get<double>(), 0.2, 1e-9);
  EXPECT_EQ(made["edging_m"], 0);
  const ComponentDefinition& path = definition_of(s, made["group"]);
  EXPECT_EQ(path.name, "Path");
  const AreaInfo& info = std::get<AreaInfo>(path.garden.value());
  EXPECT_EQ(info.area_type, AreaType::Path);
  // This is 0.05 m, the thickness used when the command names none. It also explains the volume: 4
  // m² * 0.05 m = 0.2 m³.
  EXPECT_NEAR(info.thickness, 1.968503937007874, 1e-12);
  EXPECT_TRUE(find_material(s.model.materials, "Gravel"));
  // The new group replaces whatever was selected, so a following command can act on it at once.
  EXPECT_THAT(s.selection.ids(), testing::ElementsAre(EntityId{TestSession::id<InstanceId>(made["group"])}));
}

TEST(HardscapeCommands, AKerbBordersTheOutlineAndItsHoles) {
  TestSession s;
  flat_terrain(s);
  // The type is given by its display name and answered in the form planting_bed. The hole is 1 m
  // wide and lies 1 m inside the 4 m outline.
  const Json made = s.run("garden_area", {{"type", "Planting Bed"},
                                          {"outline", square(100, 100, 4 * kMetre)},
                                          {"holes", {square(100 + kMetre, 100 + kMetre, kMetre)}},
                                          {"edging", "kerb"}});
  EXPECT_EQ(made["type"], "planting_bed");
  EXPECT_NEAR(made["plan_area_m2"].get<double>(), 16 - 1, 1e-9);
  // The hole's rim is edged too: 4 * 4 m outside plus 4 * 1 m inside make 20 m.
  EXPECT_NEAR(made["edging_m"].get<double>(), 16 + 4, 1e-9);
  const ComponentDefinition& bed = definition_of(s, made["group"]);
  // The edging is a group nested in the bed, not loose faces among the bed's own.
  ASSERT_EQ(bed.entities.instances.size(), 1);
  const ComponentDefinition& edging = *find_definition(s.model, (*bed.entities.instances.begin()).second.definition);
  EXPECT_EQ(edging.name, "Edging");
  // Round each ring on the level: a top and a bottom ring, and four upright sides inside and out.
  EXPECT_EQ(edging.entities.faces.size(), 2 * 10);
  const MaterialId concrete = find_material(s.model.materials, "Concrete").value();
  for (const auto& [id, face] : edging.entities.faces) EXPECT_EQ(face.attrs.front_material, concrete);
}

TEST(HardscapeCommands, MaterialsComeFromTheModelOrOnceFromTheLibrary) {
  TestSession s;
  flat_terrain(s);
  // The model has no such material yet, so the first lawn brings Gravel in from the library,
  // whatever the case of the name. The second must find that one instead of adding another.
  s.run("garden_lawn", {{"outline", square(100, 100, 50)}, {"material", "gravel"}});
  s.run("garden_lawn", {{"outline", square(200, 200, 50)}, {"material", "gravel"}});
  EXPECT_TRUE(find_material(s.model.materials, "Gravel"));
  EXPECT_FALSE(find_material(s.model.materials, "Gravel 2"));
  // Zero is the lowest thickness allowed and gives an area without volume; only negative values
  // are refused.
  EXPECT_EQ(s.run("garden_lawn", {{"outline", square(300, 300, 50)}, {"thickness", 0}})["volume_m3"], 0);
}

TEST(HardscapeCommands, RefuseWhatTheyCannotLay) {
  TestSession s;
  flat_terrain(s);
  const Model before = s.model;
  // Each row holds a command, its arguments and the text expected in the refusal. The small
  // triangle near the origin lies on the terrain, so only the argument under test can be at fault.
  // The square from 700 to 1100 runs over the terrain's edge at 1000, while the triangle at 1900
  // misses the terrain altogether and gets a different answer.
  expect_refusals(
      s,
      {
          {"garden_paving", "{}", R"(`outline` ([[x,y,z], …]) or `face` ("f3") is required (or select one face))"},
          {"garden_paving", R"({"outline": [[0,0,0],[1,0,0]]})", "`outline` needs at least three points"},
          {"garden_area", R"({"type": "pond", "outline": [[1,1,0],[9,1,0],[9,9,0]]})", R"(unknown area type "pond")"},
          {"garden_patio", R"({"outline": [[1,1,0],[9,1,0],[9,9,0]], "thickness": -1})",
           "`thickness` must not be negative"},
          {"garden_patio", R"({"outline": [[1,1,0],[9,1,0],[9,9,0]], "thickness": "11m"})",
           "`thickness` is more than 10 m"},
          {"garden_patio", R"({"outline": [[1,1,0],[9,1,0],[9,9,0]], "edging": "brick"})",
           R"(`edging` must be "none", "steel" or "kerb")"},
          {"garden_patio", R"({"outline": [[1,1,0],[9,1,0],[9,9,0]], "material": "marzipan"})",
           R"(no material or library material named "marzipan")"},
          {"garden_patio", R"({"outline": [[700,700,0],[1100,700,0],[1100,1100,0],[700,1100,0]]})",
           "not allowed: the area must lie entirely over the terrain"},
          {"garden_patio", R"({"outline": [[1900,1900,0],[2100,1900,0],[2100,2100,0]]})", "or open the terrain group"},
      });
  // A refused command must leave no trace, not even a material fetched before the refusal.
  EXPECT_TRUE(s.model == before);
}

TEST(HardscapeCommands, AHouseStandingOnTheTerrainHidesItNeitherWhenDrawnFirstNorAfter) {
  // The house's floor lies level with the ground, so the first of the two in the index comes first along the ray.
  struct Case {
    bool house_first;
    bool locked;
  };
  for (const auto [house_first, locked] : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "house first " << house_first << ", locked " << locked);
    TestSession s;
    std::optional<InstanceId> house;
    if (house_first) house = s.box_group({100, 100, 0}, {300, 300, 100});
    const InstanceId terrain = flat_terrain(s);
    if (!house_first) house = s.box_group({100, 100, 0}, {300, 300, 100});
    if (locked) s.run("lock", {{"id", id_text(*house)}});
    // The point lies in the middle of the house's footprint, which runs from 100 to 300, so house
    // and terrain are both hit there.
    const std::optional<TerrainFrame> below = terrain_group_below(s, {200, 200, 0});
    ASSERT_TRUE(below);
    EXPECT_EQ(below->instance, terrain);
    // Where no terrain lies below, the house is the ground, unless it is locked.
    s.run("move", {{"ids", {id_text(terrain)}}, {"vector", {5000, 0, 0}}});
    // The terrain now covers x from 5000 to 6000, which leaves only the house at x = 200.
    const std::optional<TerrainFrame> alone = terrain_group_below(s, {200, 200, 0});
    EXPECT_EQ(alone ? alone->instance : std::nullopt, locked ? std::nullopt : house);
  }
}

TEST(HardscapeCommands, AHouseAndAGardenAreaLevelWithTheTerrainHideItInNoOrderOfDrawing) {
  // The house's floor, the area's top and the ground lie within a hair of one level, so each comes first along the
  // ray in some order of drawing.
  std::array<int, 3> order{0, 1, 2};
  // Starting from the ascending order, next_permutation visits all six orders before it reports
  // that none is left.
  do {
    SCOPED_TRACE(testing::Message() << "drawn in the order " << order[0] << order[1] << order[2]);
    TestSession s;
    std::optional<InstanceId> terrain;
    for (const int part : order) {
      if (part == 0) terrain = flat_terrain(s);
      if (part == 1) s.box_group({100, 100, 0}, {300, 300, 100});
      if (part == 2) {
        // The top lies 0.005 above the ground, and the probe at (200, 200) falls within area,
        // house and terrain alike.
        const InstanceId area = s.box_group({150, 150, -5}, {250, 250, 0.005});
        // The garden data is what marks the box as an area. It is set by hand because in half of
        // the orders the area comes before the terrain, where a command would refuse to lay it.
        s.model.definitions.get_mut(s.model.root.instances.at(area).definition)->garden = AreaInfo{};
      }
    }
    const std::optional<TerrainFrame> below = terrain_group_below(s, {200, 200, 0});
    ASSERT_TRUE(below);
    EXPECT_EQ(below->instance, terrain);
  } while (std::ranges::next_permutation(order).found);
}

TEST(HardscapeCommands, AScaledTerrainKeepsLocalMeasuresAndAnswersTrueOnes) {
  TestSession s;
  const InstanceId terrain = flat_terrain(s, 500);
  // Scaling by 2 about the origin stretches the terrain from 500 to 1000, so the outline still
  // lies on it.
  s.run("scale", {{"factor", 2}, {"center", {0, 0, 0}}, {"ids", {id_text(terrain)}}});
  s.run("select", {{"ids", Json::array()}});
  const Json made =
      s.run("garden_decking",
            {{"outline", square(100, 100, 2 * kMetre)}, {"thickness", "1m"}, {"terrain", id_text(terrain)}});
  // The answer is in true measures: 2 m * 2 m * 1 m.
  EXPECT_NEAR(made["volume_m3"].get<double>(), 4, 1e-9);
  // The definition keeps the thickness in units before scaling: half a metre, which the factor 2
  // turns into the metre asked for.
  EXPECT_NEAR(std::get<AreaInfo>(definition_of(s, made["group"]).garden.value()).thickness, kMetre / 2, 1e-9);
}

TEST(HardscapeCommands, AnAreaLaidOnTheFlatPlanFollowsTheGroundWhenTheReliefComesBack) {
  TestSession s;
  const InstanceId terrain = flat_terrain(s);
  // Raises a hill in the middle of the terrain, right under the lawn's outline from 400 to 600.
  s.run("garden_raise_lower", {{"path", {{500, 500, 0}}}, {"radius", 300}, {"strength", 60}});
  s.run("tag_add", {{"name", "Terrain"}});
  s.run("tag_set", {{"tag", "Terrain"}, {"ids", {id_text(terrain)}}});
  s.run("toggle_relief", {{"on", false}});
  // Laid while the relief is off, so the heights checked below can only come from switching it on
  // again.
  const Json made = s.run("garden_lawn", {{"outline", square(400, 400, 200)}, {"terrain", id_text(terrain)}});
  s.run("toggle_relief", {{"on", true}});

  const Entities& ground = find_definition(s.model, s.model.root.instances.at(terrain).definition)->entities;
  TerrainMesh mesh = terrain_mesh_from_faces(ground, ground.faces.ids()).value();
  // The faces give points in the terrain's own coordinates. They must be moved into the model's
  // before the index is built, since the lawn's vertices are compared there.
  for (Vec3& p : mesh.points) p = mat4_transform_point(s.model.root.instances.at(terrain).transform, p);
  const TerrainIndex index(mesh);
  const ComponentInstance& lawn = s.model.root.instances.at(TestSession::id<InstanceId>(made["group"]));
  double highest = 0;
  for (const auto& [id, vertex] : find_definition(s.model, lawn.definition)->entities.vertices) {
    const Vec3 p = mat4_transform_point(lawn.transform, vertex.position);
    // The lawn lies 1 cm (0.3937 units) above the ground at every vertex. A vertex beyond the
    // terrain would have no height, and value() would throw.
    EXPECT_NEAR(p.z, index.height({p.x, p.y}).value().second + 0.3937007874015748, 1e-6);
    highest = std::max(highest, p.z);
  }
  // Guards against an empty success: had the relief stayed flat, the lawn would match the ground
  // at every vertex as well.
  EXPECT_GT(highest, 30);
}

}  // namespace
}  // namespace qm
