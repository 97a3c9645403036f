/*
 * Runs the grading, pond, decking, ramp and retaining wall commands on generated terrain and
 * compares their answers with values worked out by hand. A session starts from a model with a
 * single terrain group, which may be stretched or turned by its placement. Commands take and
 * report world measures while the ground is edited in the group's own units, so many tests check
 * that conversion. Others check the records kept with the definitions, undo, saving and that a
 * refused command leaves the model as it was.
 */
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include "engine/tests/command_expectations.h"
#include "engine/tests/fixtures/test_session.h"
#include "io/native/model_document.h"
#include "json/json.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/edit/import.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/units.h"

namespace qm {
namespace {

/// A model of one terrain group, `cells` squares of 20 a side, whose ground rises by `rise` per unit of x.
Model terrain_model(int cells, double rise, const Mat4& placement = {}) {
  TerrainMesh mesh = terrain_from_grid(cells * 20.0, cells * 20.0, 20).value();
  // The rise is in the group's own units. A placement that scales z and x differently therefore
  // changes the slope seen in the world.
  for (Vec3& p : mesh.points) p.z = rise * p.x;
  Model model;
  const DefinitionId terrain = put_definition(model);
  definition_mut(model, terrain).value()->name = "Terrain";
  import_indexed_mesh(definition_mut(model, terrain).value()->entities, terrain_geometry(mesh)).value();
  put_instance(model, Owner::root(), terrain, placement);
  return model;
}

// Takes the first root instance, which holds because `terrain_model` places the terrain before a
// command can add a pond or a deck.
InstanceId the_terrain(const TestSession& s) { return s.model.root.instances.ids().front(); }

const ComponentDefinition& terrain_definition(const TestSession& s) {
  return *find_definition(s.model, s.model.root.instances.at(the_terrain(s)).definition);
}

/// The ground's height in the world at a plan point of the world.
double world_height(const TestSession& s, Vec2 at) {
  const Entities& entities = terrain_definition(s).entities;
  TerrainMesh mesh = terrain_mesh_from_faces(entities, entities.faces.ids()).value();
  // The points are moved into the world before the index is built, so that both the plan point
  // asked for and the height returned are world values, also for a scaled group.
  for (Vec3& p : mesh.points) p = mat4_transform_point(s.model.root.instances.at(the_terrain(s)).transform, p);
  return TerrainIndex(mesh).height(at).value().second;
}

Json square_outline(double x0, double y0, double side) {
  // The corners run counter-clockwise seen from above. Their z of 0 doesn't set the pad's height:
  // on sloping ground the pad takes it from the terrain below them.
  return {{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}};
}

TEST(GradeCommand, LevelPadOnASlopeCutsTheUphillAndFillsTheDownhill) {
  TestSession s(terrain_model(20, 0.1));
  const Model before = s.model;
  const Json result = s.run("garden_grade", {{"outline", square_outline(100, 100, 100)}});
  EXPECT_EQ(result["terrain"], id_text(the_terrain(s)));
  EXPECT_GT(result["cut_m3"].get<double>(), 0);
  EXPECT_GT(result["fill_m3"].get<double>(), 0);
  // Net is fill less cut, so a positive value means that soil has to be brought in.
  EXPECT_DOUBLE_EQ(result["net_m3"].get<double>(), result["fill_m3"].get<double>() - result["cut_m3"].get<double>());
  EXPECT_NEAR(result["pad_area_m2"].get<double>(), 100 * 100 / kSquareInchesPerSquareMeter, 1e-12);
  EXPECT_EQ(result["batter"], 2);
  // The mean of the corners' heights, 10 and 20.
  EXPECT_NEAR(world_height(s, {150, 150}), 15, 1e-9);
  // One unit inside a corner on the low side, to show that the pad is level up to its edge and not
  // just in the middle.
  EXPECT_NEAR(world_height(s, {101, 199}), 15, 1e-9);

  const auto& gradings = std::get<TerrainInfo>(terrain_definition(s).garden.value()).gradings;
  ASSERT_EQ(gradings.size(), 1);
  EXPECT_EQ(gradings[0].label, "Grade");
  // The record on the terrain is kept in cubic inches, while the command answers in cubic metres.
  EXPECT_NEAR(gradings[0].cut / kCubicInchesPerCubicMeter, result["cut_m3"].get<double>(), 1e-12);

  s.run("undo");
  EXPECT_TRUE(s.model == before);
  // `dz` is added to the height the pad would have had: 15 plus 0.5 m, which is 19.685 inches,
  // gives 34.685.
  const Json raised =
      s.run("garden_grade", {{"outline", square_outline(100, 100, 100)}, {"dz", "0.5m"}, {"batter", "1:3"}});
  EXPECT_NEAR(world_height(s, {150, 150}), 15 + 19.68503937007874, 1e-9);
  EXPECT_GT(raised["fill_m3"].get<double>(), result["fill_m3"].get<double>());
  EXPECT_LT(raised["cut_m3"].get<double>(), result["cut_m3"].get<double>());
  EXPECT_EQ(raised["batter"], 3);
}

TEST(GradeCommand, SlopedPadRisesAlongItsDirection) {
  TestSession s(terrain_model(20, 0));
  // The height applies where the pad begins, not at its centre, and the slope runs along +x by
  // default. At x = 100.5 the pad has risen 0.5 × 2 %, giving 10.01, and at 199.5 it has reached
  // 11.99.
  s.run("garden_grade", {{"outline", square_outline(100, 100, 100)}, {"height", 10}, {"slope", 2}});
  EXPECT_NEAR(world_height(s, {100.5, 150}), 10.01, 1e-9);
  EXPECT_NEAR(world_height(s, {199.5, 150}), 11.99, 1e-9);
  s.run("garden_grade",
        {{"outline", square_outline(220, 220, 100)}, {"height", 5}, {"slope", -10}, {"direction", {0, 1, 0}}});
  // The far edge along +y is 100 from the start, so a slope of -10 % takes the height from 5 to
  // -5.
  EXPECT_NEAR(world_height(s, {270, 320}), -5, 1e-9);
}

TEST(GradeCommand, ScaledTerrainReportsTrueVolumesAndAreas) {
  TestSession s(terrain_model(20, 0, mat4_scale({2, 2, 2})));
  // Outline and height are world values: in the group's own units, this is a pad 100 square at
  // height 10.
  const Json result = s.run("garden_grade", {{"outline", square_outline(200, 200, 200)}, {"height", 20}});
  EXPECT_NEAR(result["pad_area_m2"].get<double>(), 200 * 200 / kSquareInchesPerSquareMeter, 1e-9);
  EXPECT_NEAR(world_height(s, {300, 300}), 20, 1e-9);
  // The pad's own prism alone holds 200² × 20 cubic inches of the world.
  EXPECT_GT(result["fill_m3"].get<double>() * kCubicInchesPerCubicMeter, 200.0 * 200 * 20);
  // The placement must survive: the ground is edited in the group's frame, not flattened into
  // world coordinates.
  EXPECT_TRUE(s.model.root.instances.at(the_terrain(s)).transform == mat4_scale({2, 2, 2}));
}

TEST(GradeCommand, RefusesBadInputAndLeavesTheModel) {
  TestSession s(terrain_model(10, 0));
  const Model before = s.model;
  // The terrain is 200 square, so corners at 260 or 500 are off it. The outline that is wholly off
  // and gives no height is refused in other words than the one that is partly off and gives one.
  expect_refusals(
      s,
      {
          {"garden_grade", R"({"outline": [[20,20,0],[60,20,0],[60,60,0]], "slope": 1000.5})",
           "`slope` must be a percentage between -1000 and 1000"},
          {"garden_grade", R"({"outline": [[20,20,0],[60,20,0],[60,60,0]], "slope": 2, "direction": [0,0,1]})",
           "`direction` must be horizontal"},
          {"garden_grade", R"({"outline": [[20,20,0],[60,20,0],[60,60,0]], "spacing": 0.001})",
           "`spacing` must be positive"},
          {"garden_grade", R"({"outline": [[20,20,0],[60,20,0],[60,60,0]], "batter": "0:3"})",
           R"(`batter` must be like 2 or "1:2" (between 1:0.05 and 1:1000), got "0:3")"},
          {"garden_grade", R"({"outline": [[20,20,0],[60,20,0],[60,60,0]], "batter": 1001})",
           R"(`batter` must be like 2 or "1:2" (between 1:0.05 and 1:1000), got 1001)"},
          {"garden_grade", R"({"outline": [[20,20,0],[60,20,0],[60,60,0]], "terrain": "i1", "height": 1e10})",
           "`height` must be a length, got 10000000000.0"},
          {"garden_grade", R"({"outline": [[500,500,0],[560,500,0],[560,560,0]], "terrain": "i1"})",
           "the outline is not over the terrain"},
          {"garden_grade", R"({"outline": [[150,150,0],[260,150,0],[260,260,0]], "terrain": "i1", "height": 3})",
           "not allowed: the outline must lie over the terrain"},
          {"garden_grade", R"({"outline": [[20,20,0],[120,120,0],[120,20,0],[20,120,0],[10,60,0]], "terrain": "i1"})",
           "not allowed: the outline crosses the terrain's edge or itself"},
      });
  EXPECT_TRUE(s.model == before);
  // A direction straight up is no fault for a level pad.
  s.run("garden_grade", {{"outline", square_outline(20, 20, 60)}, {"slope", 0}, {"direction", {0, 0, 1}}});
}

const ComponentDefinition& definition_of(const TestSession& s, const Json& group) {
  return *find_definition(s.model, s.model.root.instances.at(TestSession::id<InstanceId>(group)).definition);
}

/// The parts of a pond group by name, with the material of their first face.
std::map<std::string, std::string> parts_of(const TestSession& s, const ComponentDefinition& pond) {
  std::map<std::string, std::string> parts;
  for (const auto& [id, instance] : pond.entities.instances) {
    const ComponentDefinition& part = *find_definition(s.model, instance.definition);
    // Needs a face in the part. Parts are keyed by name, so two parts of one name would show up as
    // a single entry.
    const Face& face = (*part.entities.faces.begin()).second;
    parts[part.name] =
        face.attrs.front_material ? material_by_id(s.model.materials, *face.attrs.front_material)->name : "";
  }
  return parts;
}

TEST(PondCommand, ANaturalPondIsItsWaterWithALinerAndRecordsItsCut) {
  TestSession s(terrain_model(30, 0));
  const Model before = s.model;
  const Json made = s.run("pond", {{"outline", square_outline(100, 100, 8 * 39.37007874015748)}});
  EXPECT_EQ(made["kind"], "natural");
  EXPECT_NEAR(made["water_volume_m3"].get<double>(), 23.54, 23.54 * 0.005);
  EXPECT_DOUBLE_EQ(made["water_litres"].get<double>(), made["water_volume_m3"].get<double>() * 1000);
  // The water's edge lies 0.15 m inside the outline on each side, because the banks slope and the
  // water stands below their rim: 8 - 2 × 0.15 = 7.7.
  EXPECT_NEAR(made["water_area_m2"].get<double>(), 7.7 * 7.7, 1e-9);
  EXPECT_EQ(made["coping_m"], 0);
  EXPECT_GT(made["cut_m3"].get<double>(), made["water_volume_m3"].get<double>());
  const ComponentDefinition& pond = definition_of(s, made["group"]);
  EXPECT_EQ(pond.name, "Pond");
  EXPECT_EQ(parts_of(s, pond), (std::map<std::string, std::string>{{"Liner", "Rubber"}}));
  const PondInfo& info = std::get<PondInfo>(pond.garden.value());
  // This is 0.8 m in inches, the depth a natural pond gets when none is given.
  EXPECT_DOUBLE_EQ(info.depth, 31.496062992125985);
  EXPECT_NEAR(info.liner_area / 1550.0031000062002, made["liner_area_m2"].get<double>(), 1e-9);
  const auto& gradings = std::get<TerrainInfo>(terrain_definition(s).garden.value()).gradings;
  ASSERT_EQ(gradings.size(), 1);
  EXPECT_EQ(gradings[0].label, "Pond");
  EXPECT_EQ(s.selection.instances.size(), 1);
  EXPECT_EQ(s.undo.back()->label, "Pond");
  // Saved and opened again, the pond and its parts are written the same.
  const std::string text = write_model_document(s.model).value();
  // Compares the text of two savings rather than two models, so anything lost or reordered on
  // reading shows up as a difference.
  EXPECT_EQ(write_model_document(read_model_document(text).value()).value(), text);
  s.run("undo");
  EXPECT_TRUE(s.model == before);
}

TEST(PondCommand, KindsDefaultsAndRatiosAreReadAsGiven) {
  TestSession s(terrain_model(30, 0));
  const Json formal = s.run("pond", {{"outline", square_outline(40, 40, 150)}, {"kind", "Pool"}});
  EXPECT_EQ(formal["kind"], "formal");
  const ComponentDefinition& pool = definition_of(s, formal["group"]);
  EXPECT_EQ(pool.name, "Pool");
  EXPECT_EQ(parts_of(s, pool), (std::map<std::string, std::string>{
                                   {"Coping", "Paving Slabs"}, {"Floor", "Ceramic Tile"}, {"Walls", "Concrete"}}));
  // 1.2 m in inches, the default for a formal pool and deeper than that of a natural pond.
  EXPECT_DOUBLE_EQ(std::get<PondInfo>(pool.garden.value()).depth, 47.24409448818898);
  // The coping is measured along the outline: four sides of 150 inches make 600 inches, or 15.24
  // m.
  EXPECT_NEAR(formal["coping_m"].get<double>(), 4 * 150 / 39.37007874015748, 1e-9);
  const std::string text = write_model_document(s.model).value();
  EXPECT_EQ(write_model_document(read_model_document(text).value()).value(), text);

  // The kind given wins over the command's name: `pool` with a natural kind makes a group called
  // "Pond".
  const Json natural =
      s.run("pool", {{"outline", square_outline(300, 40, 150)}, {"kind", " natural "}, {"liner", false}});
  const ComponentDefinition& pond = definition_of(s, natural["group"]);
  EXPECT_EQ(pond.name, "Pond");
  EXPECT_TRUE(parts_of(s, pond).empty());
  // Without a liner the part is missing and the stored area is 0, yet the answer still tells how
  // much liner the pond would take.
  EXPECT_EQ(std::get<PondInfo>(pond.garden.value()).liner_area, 0);
  EXPECT_GT(natural["liner_area_m2"].get<double>(), 0);

  const Json by_ratio = s.run("pond", {{"outline", square_outline(40, 300, 150)}, {"bank_slope", "1:3"}});
  // Removes the first pond so that the second is dug in the same untouched ground. The volumes can
  // then be compared exactly.
  s.run("undo");
  const Json by_number = s.run("pond", {{"outline", square_outline(40, 300, 150)}, {"bank_slope", 3}});
  EXPECT_EQ(by_ratio["water_volume_m3"], by_number["water_volume_m3"]);
}

TEST(PondCommand, AScaledTerrainReportsWorldVolumesAndAreas) {
  TestSession plain(terrain_model(30, 0));
  TestSession scaled(terrain_model(30, 0, mat4_scale({2, 2, 2})));
  const Json small = plain.run("pool", {{"outline", square_outline(100, 100, 200)},
                                        {"depth", 30},
                                        {"wall", 6},
                                        {"coping", {{"width", 12}}},
                                        {"freeboard", 2}});
  // Every length is doubled along with the terrain, so both pools are the same in their group's
  // units. Seen in the world, lengths grow by 2, areas by 4 and volumes by 8.
  const Json large = scaled.run("pool", {{"outline", square_outline(200, 200, 400)},
                                         {"depth", 60},
                                         {"wall", 12},
                                         {"coping", {{"width", 24}}},
                                         {"freeboard", 4}});
  EXPECT_NEAR(large["water_volume_m3"].get<double>(), 8 * small["water_volume_m3"].get<double>(), 1e-9);
  EXPECT_NEAR(large["water_area_m2"].get<double>(), 4 * small["water_area_m2"].get<double>(), 1e-9);
  EXPECT_NEAR(large["coping_m"].get<double>(), 2 * small["coping_m"].get<double>(), 1e-9);
}

/// An upright placement of a terrain group: turned about the vertical, after a stretch along its own axes.
struct Stretch {
  const char* name;
  double turn;  ///< Degrees.
  Vec3 factors;
};

// An even scale alone would hide a mix-up of axes, so single axes are stretched too. Raising z
// alone changes slopes but not the plan, and the last case adds a turn.
constexpr Stretch kStretches[]{
    {"plain", 0, {1, 1, 1}},
    {"stretched along x", 0, {2, 1, 1}},
    {"stretched along y", 0, {1, 2, 1}},
    {"raised only", 0, {1, 1, 3}},
    {"scaled evenly", 0, {2, 2, 2}},
    {"stretched three ways, then turned 30 degrees", 30, {2, 1, 1.5}},
};

Mat4 placement_of(const Stretch& stretch) {
  // The right-hand factor acts first, so the stretch follows the group's own axes. In the other
  // order, unequal x and y factors would shear a turned group.
  return mat4_rotation({0, 0, 1}, stretch.turn * std::numbers::pi / 180).value() * mat4_scale(stretch.factors);
}

Json rectangle(Vec2 centre, double width, double depth) {
  const double x0 = centre.x - width / 2, x1 = centre.x + width / 2;
  const double y0 = centre.y - depth / 2, y1 = centre.y + depth / 2;
  return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

TEST(GardenMeasures, AnAreaStandsAndMeasuresAsSeenHoweverItsTerrainIsStretched) {
  // A deck 2 m square and 1 m thick with a kerb, on ground that the group's placement tilts by k.
  constexpr double kRise = 0.25, kSide = 2 * 39.37007874015748;
  for (const Stretch& stretch : kStretches) {
    SCOPED_TRACE(stretch.name);
    const Mat4 placed = placement_of(stretch);
    TestSession s(terrain_model(30, kRise, placed));
    // The middle of the 600 square terrain, taken into the world, so that the outline lies over
    // the ground under each placement.
    const Vec3 centre = mat4_transform_point(placed, {300, 300, 0});
    const Json made = s.run("garden_decking", {{"outline", rectangle({centre.x, centre.y}, kSide, kSide)},
                                               {"thickness", "1m"},
                                               {"edging", "kerb"},
                                               {"terrain", id_text(the_terrain(s))}});
    // The slope seen in the world: raising z by 3 gives 0.25 × 3 = 0.75, stretching x by 2 gives
    // 0.125.
    const double k = kRise * stretch.factors.z / stretch.factors.x;
    const double turn = stretch.turn * std::numbers::pi / 180;
    // The outline follows the world's axes while the slope follows the turned group, so its sides
    // see just a share of k. At 30 degrees, k = 0.1875 splits into about 0.162 along x and 0.094
    // along y.
    const double along_x = k * std::cos(turn), along_y = k * std::sin(turn);
    EXPECT_NEAR(made["plan_area_m2"].get<double>(), 4, 1e-9);
    // At k = 0.75 the root is 1.25, so 4 m² in plan become 5 m² of surface.
    EXPECT_NEAR(made["surface_area_m2"].get<double>(), 4 * std::sqrt(1 + k * k), 1e-9);
    // The thickness is measured vertically, so the volume is plan area times 1 m whatever the
    // slope.
    EXPECT_NEAR(made["volume_m3"].get<double>(), 4, 1e-9);
    // Two sides of 2 m run each way, and their lengths follow the ground. At k = 0.75 without a
    // turn, that is 5 m along x and 4 m along y.
    EXPECT_NEAR(made["edging_m"].get<double>(),
                4 * std::sqrt(1 + along_x * along_x) + 4 * std::sqrt(1 + along_y * along_y), 1e-9);
  }
}

TEST(GardenMeasures, APoolIsAsDeepAsAskedAndMeasuresAsSeenHoweverItsTerrainIsStretched) {
  // A pool 200 by 120 in the open context, 30 deep with 2 of freeboard, on flat ground. Depths stand as given; the
  // wall's thickness is carried by the group's x scale, so the walls that run along x stand w × sy / sx thick.
  constexpr double kWidth = 200, kDepth = 120, kWall = 6, kWater = 30, kFreeboard = 2;
  for (const Stretch& stretch : kStretches) {
    // The sums below assume walls that run along the group's axes, which an outline square to the
    // world doesn't give once the group is turned.
    if (stretch.turn != 0) continue;
    SCOPED_TRACE(stretch.name);
    const Mat4 placed = placement_of(stretch);
    TestSession s(terrain_model(30, 0, placed));
    const Vec3 centre = mat4_transform_point(placed, {300, 300, 0});
    const Json made = s.run("pool", {{"outline", rectangle({centre.x, centre.y}, kWidth, kDepth)},
                                     {"depth", kWater},
                                     {"wall", kWall},
                                     {"freeboard", kFreeboard}});
    // With y stretched by 2 these walls are 12 thick instead of 6, and with x stretched by 2 they
    // are 3.
    const double across = kWall * stretch.factors.y / stretch.factors.x;
    const double floor = (kWidth - 2 * kWall) * (kDepth - 2 * across);
    // The walls are counted at full depth along the middle of their thickness, hence one thickness
    // off each side. Unstretched, that is 30 × 2 × (194 + 114) = 18480.
    const double faces = kWater * 2 * ((kWidth - kWall) + (kDepth - across));
    EXPECT_NEAR(made["water_area_m2"].get<double>() * kSquareInchesPerSquareMeter, floor, 1e-6);
    // The freeboard stays dry, so the water is 28 deep: unstretched, 188 × 108 × 28 = 568512 cubic
    // inches.
    EXPECT_NEAR(made["water_volume_m3"].get<double>() * kCubicInchesPerCubicMeter, floor * (kWater - kFreeboard), 1e-5);
    EXPECT_NEAR(made["liner_area_m2"].get<double>() * kSquareInchesPerSquareMeter, floor + faces, 1e-6);
    EXPECT_NEAR(made["coping_m"].get<double>() * 39.37007874015748, 2 * (kWidth + kDepth), 1e-9);
  }
}

TEST(GardenMeasures, ARampAndAWallMeasureAsSeenHoweverTheirTerrainIsStretched) {
  // The rise is kept small because no `max_slope` is given: raised by 3 it becomes 6 %, still
  // within the ramp's default limit of 8.3 %.
  constexpr double kRise = 0.02, kMetre = 39.37007874015748;
  for (const Stretch& stretch : kStretches) {
    SCOPED_TRACE(stretch.name);
    const Mat4 placed = placement_of(stretch);
    const Vec3 centre = mat4_transform_point(placed, {300, 300, 0});
    const double turn = stretch.turn * std::numbers::pi / 180;
    const Vec2 up{std::cos(turn), std::sin(turn)};  // where the ground rises, by k
    const double k = kRise * stretch.factors.z / stretch.factors.x;

    TestSession slope(terrain_model(30, kRise, placed));
    const Json ramp =
        slope.run("garden_ramp",
                  {{"path", {{centre.x, centre.y, 0}, {centre.x + 3 * kMetre * up.x, centre.y + 3 * kMetre * up.y, 0}}},
                   {"grade", false}});
    // The length is the one in plan. Along the slope, a rise of 6 % would give about 3.005 m and
    // fail the tolerance.
    EXPECT_NEAR(ramp["length_m"].get<double>(), 3, 1e-9);
    EXPECT_NEAR(ramp["slope_percent"].get<double>(), 100 * k, 1e-9);

    // On flat ground the wall stands its freeboard of 100 mm above the ground all along.
    TestSession flat(terrain_model(30, 0, placed));
    // The direction of the slope turned a quarter to the left, so the wall runs along the group's
    // y axis and its thickness along x.
    const Vec2 across{-up.y, up.x};
    const Json wall = flat.run(
        "garden_retaining_wall",
        {{"path", {{centre.x, centre.y, 0}, {centre.x + 4 * kMetre * across.x, centre.y + 4 * kMetre * across.y, 0}}}});
    EXPECT_NEAR(wall["length_m"].get<double>(), 4, 1e-9);
    EXPECT_NEAR(wall["max_height_m"].get<double>(), 0.1, 1e-9);
    EXPECT_NEAR(wall["face_area_m2"].get<double>(), 0.4, 1e-9);
  }
}

TEST(PondCommand, RefusesBadInputAndLeavesTheModel) {
  TestSession s(terrain_model(10, 0));
  const Model before = s.model;
  // A bare member without braces, so that `with` can add further members to it. The doubled braces
  // in its format string come out as the single ones of the JSON object.
  const std::string outline = R"("outline": [[20,20,0],[120,20,0],[120,120,0],[20,120,0]])";
  const auto with = [&](std::string_view more) { return fmt::format("{{{}, {}}}", outline, more); };
  expect_refusals(
      s, {
             {"pond", with(R"("kind": "swimming pond")"), R"(`kind` must be "natural" or "formal")"},
             {"pond", with(R"("bank_slope": 0.01)"), R"(`bank_slope` must be like 3 or "1:3", got 0.01)"},
             {"pond", with(R"("bank_slope": "0:3")"), R"(`bank_slope` must be like 3 or "1:3", got "0:3")"},
             {"pond", with(R"("batter": true)"), R"(`batter` must be like 2 or "1:2", got true)"},
             {"pond", with(R"("depth": 0)"), "`depth` must be positive"},
             {"pool", with(R"("wall": -1)"), "`wall` must be positive"},
             {"pond", with(R"("shelf": {"width": 10})"), "`shelf.depth` is required"},
             {"pond", with(R"("shelf": {"depth": 10})"), "`shelf.width` is required"},
             {"pond", with(R"("shelf": 3)"), R"(`shelf` must be {"depth", "width"}, got 3)"},
             {"pond", with(R"("shelf": {"depth": 40, "width": 10})"),
              "the shelf must be above the floor and have a width"},
             {"pool", with(R"("coping": 3)"), R"(`coping` must be {"width", "material"})"},
             {"pool", with(R"("floor_slope": 100.5)"), "`floor_slope` must be a percentage between -100 and 100"},
             {"pool", with(R"("floor_slope": 5, "direction": [0,0,1])"), "`direction` must be horizontal"},
             {"pond", with(R"("freeboard": 40)"), "value out of range"},
             {"pond", with(R"("material": "marzipan")"), R"(no material or library material named "marzipan")"},
             {"pond", R"({"outline": [[150,150,0],[260,150,0],[260,260,0]], "terrain": "i1"})",
              "not allowed: the pond's outline must lie over the terrain"},
             {"pond", R"({"outline": [[20,20,0],[120,120,0],[120,20,0],[20,120,0],[10,60,0]], "terrain": "i1"})",
              "not allowed: the outline crosses the terrain's edge or itself"},
             {"pool", R"({"outline": [[20,20,0],[30,20,0],[30,30,0],[20,30,0]], "terrain": "i1"})",
              "the outline is too narrow for the pond"},
         });
  // One comparison after the whole list is enough, since a change left by any refused command
  // would still be there.
  EXPECT_TRUE(s.model == before);
  // A floor slope at its steepest, and a shelf, are accepted.
  s.run("pool", json::parse(with(R"("floor_slope": 100, "depth": 200)")).value());
  // Clears the ground for the pond below, which uses the same outline.
  s.run("undo");
  s.run("pond", json::parse(with(R"("shelf": {"depth": 10, "width": 5}, "freeboard": -0.1)")).value());
}

}  // namespace
}  // namespace qm
