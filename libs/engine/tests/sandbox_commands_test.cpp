/*
 * Runs the terrain commands by name with JSON arguments, then checks their results, their refusals
 * and the model they leave behind. Vertices are stored in a group's own coordinates, so the
 * helpers carry them through the instance transform before heights and boxes are compared in the
 * world. The sandbox tests mostly start from flat grids made by scratch. The relief tests use
 * SlopedGarden, whose ground rises by 1 in 10 along x, so an expected shift can be read off an x
 * coordinate.
 */
#include <cmath>
#include <set>

#include <gmock/gmock.h>

#include "engine/registry.h"
#include "engine/tests/command_expectations.h"
#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "model/components/instances.h"
#include "model/core/model.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_index.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The group must be an instance at the top level of the model. The result refers into its
// definition, so positions are local and shared by all instances of that definition.
const Entities& group_entities(const TestSession& s, InstanceId group) {
  return find_definition(s.model, s.model.root.instances.at(group).definition)->entities;
}

/// The heights of the terrain group's surface in the world, at plan points.
double world_height(const TestSession& s, InstanceId group, Vec2 at) {
  // The mesh is moved into the world before it is indexed, so `at` is a world plan point even for
  // a turned or scaled group. The point must lie over the terrain, or there is no height to take.
  const ComponentInstance& instance = s.model.root.instances.at(group);
  const Entities& entities = group_entities(s, group);
  TerrainMesh mesh = terrain_mesh_from_faces(entities, entities.faces.ids()).value();
  for (Vec3& p : mesh.points) p = mat4_transform_point(instance.transform, p);
  return TerrainIndex(mesh).height(at).value().second;
}

/// The box of a group's own vertices in the world.
Aabb model_bounds_of(const TestSession& s, InstanceId group) {
  // Each vertex is transformed before the box is taken, which keeps the box tight for a turned
  // group; transforming the corners of a local box could make it too large. Instances nested in
  // the group are not counted.
  std::vector<Vec3> points;
  for (const auto& [id, v] : group_entities(s, group).vertices) {
    points.push_back(mat4_transform_point(s.model.root.instances.at(group).transform, v.position));
  }
  return aabb_of(points);
}

InstanceId scratch(TestSession& s, const Json& arguments) {
  return TestSession::id<InstanceId>(s.run("sandbox_from_scratch", arguments)["group"]);
}

TEST(SandboxCommands, FromScratchLaysAGridTowardsItsDirectionAndSelectsIt) {
  TestSession s;
  // Each side is rounded to whole cells: 10 / 3 gives 3 and 5 / 3 gives 2. Two triangles per cell
  // make 2 * 3 * 2 = 12 faces.
  const Json made = s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {10, 5}}, {"spacing", 3}});
  EXPECT_EQ(made["faces"], 12);  // 9 by 6: 3 by 2 cells
  const InstanceId group = TestSession::id<InstanceId>(made["group"]);
  EXPECT_THAT(s.selection.ids(), ElementsAre(EntityId{group}));
  EXPECT_EQ(find_definition(s.model, s.model.root.instances.at(group).definition)->name, "Terrain");

  // The direction counts only in plan and its length does not matter: {0, 2, 7} turns the grid's x
  // axis to the world's y, and so its y axis to the world's -x. A size may mix text with a unit
  // and plain inches.
  const InstanceId turned =
      scratch(s, {{"origin", {100, 0, 5}}, {"size", {"4m", 24}}, {"spacing", 24}, {"direction", {0, 2, 7}}});
  const Mat4& placement = s.model.root.instances.at(turned).transform;
  EXPECT_NEAR(distance(mat4_transform_point(placement, {1, 0, 0}), {100, 1, 5}), 0, 1e-12);
  EXPECT_NEAR(distance(mat4_transform_point(placement, {0, 1, 0}), {99, 0, 5}), 0, 1e-12);

  // A negative width lays the grid to the other side of the origin, from x = -48 to 0, while the
  // depth still runs towards +y.
  const InstanceId back = scratch(s, {{"origin", {0, 100, 0}}, {"size", {-48, 24}}, {"spacing", 12}});
  const Aabb box = model_bounds_of(s, back);
  EXPECT_EQ(box.min, (Vec3{-48, 100, 0}));
  EXPECT_EQ(box.max, (Vec3{0, 124, 0}));
  // One undo must take away the whole grid, as the command is a single step.
  s.run("undo");
  EXPECT_FALSE(s.model.root.instances.contains(back));
}

TEST(SandboxCommands, DefaultSpacingFollowsTheUnits) {
  // Without `spacing` the cell is 3 m or 10 ft. The depth tells the two apart: 7.5 / 3 = 2.5
  // rounds up to 3 cells, while 7.5 / 3.048 = 2.46 rounds down to 2. Each cell gives two faces.
  for (const auto& [unit, faces] : {std::pair{LengthUnit::Meter, 2 * 4 * 3}, std::pair{LengthUnit::Foot, 2 * 4 * 2}}) {
    TestSession s;
    s.model.units.length = unit;
    // 12 m by 7.5 m: 4 by 3 cells of 3 m, or 4 by 2 of 10 ft (3.048 m) after rounding.
    EXPECT_EQ(s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {"12m", "7.5m"}}})["faces"], faces);
  }
}

TEST(SandboxCommands, RefuseWhatTheyCannotBuild) {
  TestSession s;
  // Each row holds a command, its arguments and the reason expected. Nothing is drawn or selected
  // in this session, which is what the last three rows depend on. The 1000 by 1000 grid at spacing
  // 1 would need a million cells.
  expect_refusals(
      s,
      {
          {"sandbox_from_scratch", R"({"size": [10, 10]})", "`origin` ([x, y, z]) is required"},
          {"sandbox_from_scratch", R"({"origin": [0,0,0], "size": 4})", "`size` ([width, depth]) is required"},
          {"sandbox_from_scratch", R"({"origin": [0,0,0], "size": [4]})", "`size` must be [width, depth]"},
          {"sandbox_from_scratch", R"({"origin": [0,0,0], "size": [4, true]})", "`size`: true is not a length"},
          {"sandbox_from_scratch", R"({"origin": [0,0,0], "size": [0, 10]})", "grid size and spacing must be positive"},
          {"sandbox_from_scratch", R"({"origin": [0,0,0], "size": [1e10, 10]})",
           "`size`: 10000000000.0 is not a length"},
          {"sandbox_from_scratch", R"({"origin": [0,0,0], "size": [1000, 1000], "spacing": 1})",
           "limit exceeded: grid cells (use a larger spacing)"},
          {"sandbox_from_scratch", R"({"origin": [0,0,0], "size": [10, 10], "direction": [0,0,1]})",
           "the grid direction must be horizontal"},
          {"sandbox_from_contours", R"({"ids": ["e1"]})", "nothing selected"},
          {"sandbox_smoove", R"({"center": [0,0,0], "radius": 1, "height": 1})",
           R"(`group` (the terrain group, like "i3") is required unless a terrain group is open or selected)"},
          {"sandbox_drape", R"({})", R"(`terrain` (the terrain group, like "i3") is required)"},
      });
}

TEST(SandboxCommands, FromContoursTriangulatesTheSelectedEdges) {
  TestSession s;
  std::vector<EntityId> contours;
  // A sloping square: two corners at height 0 and two at 10. The index wraps modulo 4, so the
  // fourth edge closes the loop.
  const std::vector<Vec3> square{{0, 0, 0}, {100, 0, 0}, {100, 100, 10}, {0, 100, 10}};
  for (std::size_t i = 0; i < 4; ++i) contours.push_back(s.edge(square[i], square[(i + 1) % 4]));
  // A face among the selected entities must not make the command refuse.
  contours.push_back(s.face({{200, 0, 0}, {210, 0, 0}, {210, 10, 0}}));
  s.selection = EntitySet::of(contours);
  const Json made = s.run("sandbox_from_contours", {{"spacing", 30}});
  // The four corners alone would give two triangles, so a higher count is expected once the sides
  // of 100 are divided at a spacing of 30.
  EXPECT_GT(made["faces"].get<int>(), 2);
  // A spacing of 0.001 is above zero and still refused, so the limit is not zero itself. A list
  // without edges gets the hint to select contours, while an edge id the model lacks is reported
  // by name.
  expect_refusals(
      s, {
             {"sandbox_from_contours", R"({"spacing": 0.001})", "`spacing` must be positive"},
             {"sandbox_from_contours", R"({"ids": ["f9999"]})", "select the contour lines (edges at their heights)"},
             {"sandbox_from_contours", R"({"ids": ["e9999"]})", "entity not found: e9999"},
         });
}

/// A grid of 100 by 100 in squares of 10 inside a group that is turned, moved and scaled by 2.
InstanceId turned_grid(TestSession& s) {
  // The transform is set after the grid is made, because the command places its group itself. It
  // scales first, then turns by 0.5 radians, then moves: the 100 wide grid covers 200 in the
  // world, with its surface at height 3.
  const InstanceId group = scratch(s, {{"origin", {0, 0, 0}}, {"size", {100, 100}}, {"spacing", 10}});
  s.model.root.instances.at_mut(group).transform =
      mat4_translation({50, 20, 3}) * mat4_rotation(kUnitZ, 0.5).value() * mat4_scale({2, 2, 2});
  return group;
}

TEST(SandboxCommands, SmooveWorksInTheOpenContextsUnits) {
  TestSession s;
  const InstanceId group = turned_grid(s);
  const Vec3 centre = mat4_transform_point(s.model.root.instances.at(group).transform, {50, 50, 0});
  // The radius and height are world lengths, so the scale of 2 halves them inside the group, to 20
  // and 3. Of the vertices 10 apart, the centre, four at 10 and four at 14.1 move; the four at
  // exactly 20 lie on the rim and stay.
  const Json moved =
      s.run("sandbox_smoove", {{"group", id_text(group)}, {"center", centre}, {"radius", 40}, {"height", 6}});
  EXPECT_EQ(moved["group"], id_text(group));
  EXPECT_EQ(moved["moved"], 9);  // within 20 local units of (50, 50)
  // The local rise of 3 is 6 again in the world, on top of the group's own height of 3. Had the
  // height not been halved, this would read 15.
  EXPECT_NEAR(world_height(s, group, {centre.x, centre.y}), 3 + 6, 1e-9);
  EXPECT_THAT(s.error("sandbox_smoove", {{"center", centre}, {"radius", 0.001}, {"height", 1}}),
              HasSubstr("`radius` must be positive"));
}

TEST(SandboxCommands, StampPressesAFootprintGroupIntoTheTerrain) {
  TestSession s;
  const InstanceId terrain = scratch(s, {{"origin", {0, 0, 0}}, {"size", {200, 200}}, {"spacing", 20}});
  // The base of the shed is at 30, and `dz` of -5 puts the pad at 25 beneath it. The point (85,
  // 80) is the middle of the footprint. With an offset of 20 the slope ends by x = 130 and y =
  // 120, so (180, 180) keeps its height of 0.
  const InstanceId shed = s.box_group({60, 60, 30}, {110, 100, 80});
  const Json stamped =
      s.run("sandbox_stamp", {{"terrain", id_text(terrain)}, {"footprint", id_text(shed)}, {"offset", 20}, {"dz", -5}});
  EXPECT_GT(stamped["moved"].get<int>(), 0);
  EXPECT_NEAR(world_height(s, terrain, {85, 80}), 25, 1e-9);
  EXPECT_NEAR(world_height(s, terrain, {180, 180}), 0, 1e-9);
  // An id that belongs to no group is reported as a footprint without an outline, not as an
  // unknown entity.
  expect_refusals(
      s, {
             {"sandbox_stamp", R"({"terrain": "i1"})", R"(`footprint` (a group id like "i3") is required)"},
             {"sandbox_stamp", json::compact(Json{{"terrain", id_text(terrain)}, {"footprint", id_text(terrain)}}),
              "the footprint and the terrain must be different groups"},
             {"sandbox_stamp",
              json::compact(Json{{"terrain", id_text(terrain)}, {"footprint", id_text(shed)}, {"offset", -1}}),
              "`offset` must not be negative"},
             {"sandbox_stamp", json::compact(Json{{"terrain", id_text(terrain)}, {"footprint", "i9999"}}),
              "the footprint group has no outline in plan"},
         });
}

TEST(SandboxCommands, DrapeDetailAndFlipEditTheOpenTerrain) {
  TestSession s;
  const InstanceId terrain = scratch(s, {{"origin", {0, 0, 0}}, {"size", {40, 20}}, {"spacing", 10}});
  // The path overruns the terrain by 5 at both ends and crosses four cells of 10 along y = 5, so
  // the draped line has at least one piece per cell.
  const EdgeId path = s.edge({-5, 5, 30}, {45, 5, 30});
  s.selection = {.edges = {path}};
  const Json draped = s.run("sandbox_drape", {{"terrain", id_text(terrain)}});
  EXPECT_EQ(draped["terrain"], id_text(terrain));
  EXPECT_GE(draped["edges"].size(), 4);

  // With the terrain open, the commands below need no group id and edit its entities directly; the
  // flip then reports a null group.
  s.run("edit_group", {{"id", id_text(terrain)}});
  // The point is in the cell from (30, 10) to (40, 20), nearer to the diagonal than to the sides,
  // which are 4 away. A diagonal has its midpoint at (35, 15); the midpoint of a side would be 5
  // off.
  const Json flipped = s.run("sandbox_flip_edge", {{"at", {34, 16, 0}}});
  EXPECT_TRUE(flipped["group"].is_null());
  const Segment diagonal = edge_points(s.entities(), TestSession::id<EdgeId>(flipped["edge"])).value();
  EXPECT_NEAR(distance(midpoint(diagonal.a, diagonal.b), {35, 15, 0}), 0, 1e-9);
  EXPECT_NEAR(std::abs(diagonal.a.x - diagonal.b.x), 10, 1e-9);
  // The new vertex keeps the plan position of the point and stands `dz` above the flat ground, so
  // z is 2.
  const Json vertex = s.run("sandbox_add_detail", {{"point", {15, 15, 0}}, {"dz", 2}});
  EXPECT_EQ(s.entities().vertices.at(TestSession::id<VertexId>(vertex["vertex"])).position, (Vec3{15, 15, 2}));
  const FaceId one = s.entities().faces.ids().back();
  const Json detail = s.run("sandbox_add_detail", {{"faces", {id_text(one)}}});
  EXPECT_GE(detail["faces"].get<int>(), 4);
  expect_refusals(s,
                  {
                      {"sandbox_flip_edge", R"({})", R"(`edge` ("e7") or `at` ([x, y, z]) is required)"},
                      {"sandbox_flip_edge", R"({"edge": "f3"})", R"(`edge`: "f3" is not an edge id like "e7")"},
                      {"sandbox_flip_edge", R"({"at": [500, 500, 0]})", "no edge between two terrain faces there"},
                      {"sandbox_add_detail", R"({"faces": ["e3"]})", R"(`faces`: "e3" is not a face id like "f3")"},
                      {"sandbox_add_detail", R"({"faces": "f3"})", R"(`faces` must be an array of face ids, got "f3")"},
                  });
}

TEST(SandboxCommands, RefuseTerrainGroupsTheyCannotWorkInAndTooManyEdgesToDrape) {
  TestSession s;
  const InstanceId terrain = scratch(s, {{"origin", {0, 0, 0}}, {"size", {100, 100}}, {"spacing", 10}});
  const std::string smoove =
      json::compact(Json{{"group", id_text(terrain)}, {"center", {50, 50, 0}}, {"radius", 20}, {"height", 5}});
  // A tilt of one degree is already too much, and a half turn fails too: the axis is vertical
  // again but points down. The scale of 0 in x leaves the axis upright, so that row gets past the
  // upright check to the degenerate one, as such a transform cannot be inverted.
  const struct {
    Mat4 transform;
    bool locked;
    std::string_view reason;
  } groups[] = {
      {Mat4{}, true, "the group is locked (Edit > Unlock)"},
      {mat4_rotation(kUnitX, kPi / 180).value(), false, "the terrain group must be upright (its blue axis vertical)"},
      {mat4_rotation(kUnitX, kPi).value(), false, "the terrain group must be upright (its blue axis vertical)"},
      {mat4_scale({0, 1, 1}), false, "the terrain group has a degenerate transform"},
  };
  for (const auto& group : groups) {
    ComponentInstance& instance = s.model.root.instances.at_mut(terrain);
    instance.transform = group.transform;
    instance.locked = group.locked;
    // Copied after the transform and the lock are set, so the comparison shows only what the
    // refused command did to the model.
    const Model before = s.model;
    EXPECT_THAT(s.error("sandbox_smoove", json::parse(smoove).value()), testing::EndsWith(group.reason));
    EXPECT_EQ(s.model, before);
  }
  // The group is made usable again, so that the refusal below can only come from the number of
  // edges.
  s.model.root.instances.at_mut(terrain).transform = Mat4{};
  s.model.root.instances.at_mut(terrain).locked = false;

  Entities& root = s.model.root;
  std::set<EdgeId> edges;
  // The `<=` makes 100,001 edges, one over the limit. Each is 0.1 long and starts 0.2 from its
  // neighbour, so no two share a vertex. Rows of 400 keep them above the terrain, within 80 by 50.
  for (int i = 0; i <= 100'000; ++i) {
    const Vec3 start{(i % 400) * 0.2, (i / 400) * 0.2, 30};
    // Edges are added straight to the model, without a command and an undo step for each.
    edges.insert(
        add_edge_between(root, insert_vertex(root, start), insert_vertex(root, start + Vec3{0.1, 0, 0})).value());
  }
  s.selection = {.edges = edges};
  const Model before = s.model;
  EXPECT_THAT(s.error("sandbox_drape", {{"terrain", id_text(terrain)}}), testing::EndsWith("at most 100000 edges"));
  EXPECT_EQ(s.model, before);
}

/// A terrain on the tag "Terrain" that slopes up along x, with a shed standing on it.
struct SlopedGarden {
  TestSession s;
  InstanceId terrain;
  InstanceId shed;

  // Builds the ground before the shed, and the tag before it is assigned by name. The slope is
  // written into the grid's vertices, so the group's transform stays as the command made it.
  SlopedGarden() {
    terrain = scratch(s, {{"origin", {0, 0, 0}}, {"size", {200, 100}}, {"spacing", 20}});
    Entities& ground = find_definition_mut_for_test();
    for (const VertexId v : ground.vertices.ids()) {
      const Vec3 p = ground.vertices.at(v).position;
      // The height follows from x alone: 0 at x = 0, 12 at x = 120 and 20 at the far side.
      ground.vertices.at_mut(v).position.z = p.x / 10;
    }
    // Moving vertices by hand leaves the stored planes facing straight up. They are worked out
    // again in a second loop, because a face needs all of its corners in their final place.
    for (const FaceId f : ground.faces.ids()) {
      Face& face = ground.faces.at_mut(f);
      face.plane = polygon_normal(loop_points(ground, face.outer)).value();
    }
    s.run("tag_add", {{"name", "Terrain"}});
    s.run("tag_set", {{"tag", "Terrain"}, {"ids", {id_text(terrain)}}});
    // The ground under the shed runs from 10 to 14, so its base at 12 is above the ground at one
    // end and below it at the other.
    shed = s.box_group({100, 40, 12}, {140, 60, 40});
  }

  // Looks the definition up on every call, so a test can call it again after a command instead of
  // keeping an old reference.
  Entities& find_definition_mut_for_test() {
    return definition_mut(s.model, s.model.root.instances.at(terrain).definition).value()->entities;
  }
};

TEST(TerrainRelief, FlatteningLowersTheTerrainAndWhatStandsOnItAndRaisingPutsItBack) {
  SlopedGarden garden;
  TestSession& s = garden.s;
  const Model before = s.model;
  // Without `on` the command switches to the other state; with it, the command asks for a given
  // state.
  const Json off = s.run("toggle_relief");
  EXPECT_EQ(off, (Json{{"on", false}, {"changed", true}, {"terrains", 1}, {"followed", 1}, {"moved", 1}}));
  for (const auto& [id, v] : garden.find_definition_mut_for_test().vertices) EXPECT_NEAR(v.position.z, 0, 1e-9);
  // The shed's lowest corners stand over heights 10 and 14: it sinks by the lower.
  EXPECT_NEAR(model_bounds_of(s, garden.shed).min.z, 12 - 10, 1e-9);
  // Asking for the state already in force changes nothing, and the answer then leaves out the
  // counts.
  EXPECT_EQ(s.run("toggle_relief", {{"on", false}}), (Json{{"on", false}, {"changed", false}}));

  // Flat ground no longer shows its slope, so the heights and the shed's shift of 10 have to come
  // back from what the model kept. Once the relief is on again, `ground` is empty.
  const Json on = s.run("toggle_relief");
  EXPECT_EQ(on["moved"], 1);
  EXPECT_FALSE(s.model.ground);
  for (const auto& [id, v] : garden.find_definition_mut_for_test().vertices) {
    EXPECT_NEAR(v.position.z, v.position.x / 10, 1e-9);
  }
  EXPECT_NEAR(model_bounds_of(s, garden.shed).min.z, 12, 1e-9);
}

TEST(TerrainRelief, SharedComponentsPlantsAndLooseLinesMoveWholeByTheGroundUnderThem) {
  // The ground rises by 1 in 10 along x, so each thing sinks by a tenth of the x where it is measured.
  SlopedGarden garden;
  TestSession& s = garden.s;
  // This copy stands over x = 30 to 40 and sinks by the lower height, 3. The second is moved by
  // 120, stands over 150 to 160 and sinks by 15.
  const InstanceId first = s.box_group({30, 10, 20}, {40, 20, 30});
  const DefinitionId shared = s.model.root.instances.at(first).definition;
  const InstanceId second = add_instance(model_mut(s), Owner{}, shared, mat4_translation({120, 0, 0})).value();
  const InstanceId plant = s.box_group({-5, -5, 0}, {5, 5, 20}, mat4_translation({70, 80, 0}));
  // The mark is on the definition and must be there before the toggle, since a plant is measured
  // at its origin: x = 70 gives 7, where its lowest corners would give 6.5.
  definition_mut(model_mut(s), s.model.root.instances.at(plant).definition).value()->plant = PlantAttr{};
  // Starts at x = 300, past the terrain's end at 200, so there is no ground under it: it stays put
  // and is not counted as moved.
  const InstanceId outside = s.box_group({300, 10, 0}, {310, 20, 10});
  // The next edge starts where this one ends, so the two form one loose piece. It sinks by 1, the
  // height under its end at x = 10, and counts once.
  const EdgeId bent = s.edge({10, 90, 30}, {50, 90, 30});
  s.edge({50, 90, 30}, {50, 95, 30});
  const EdgeId apart = s.edge({120, 90, 30}, {130, 90, 30});
  const auto lowest = [&](InstanceId id) { return model_bounds_of(s, id).min.z; };
  // One end is enough to read, because a loose piece moves as a whole.
  const auto edge_z = [&](EdgeId id) { return s.model.root.vertices.at(s.model.root.edges.at(id).v[0]).position.z; };

  // The shed, the two copies of the component, the plant and the two loose pieces.
  EXPECT_EQ(s.run("toggle_relief")["moved"], 6);
  EXPECT_NEAR(lowest(first), 20 - 3, 1e-9);
  EXPECT_NEAR(lowest(second), 20 - 15, 1e-9);
  EXPECT_NEAR(lowest(plant), 0 - 7, 1e-9);  // by its origin, not by its lowest corners over 6.5
  EXPECT_NEAR(lowest(outside), 0, 1e-9);
  EXPECT_NEAR(edge_z(bent), 30 - 1, 1e-9);
  EXPECT_NEAR(edge_z(apart), 30 - 12, 1e-9);
  // Neither copy of the shared component is bent.
  for (const auto& [id, v] : find_definition(s.model, shared)->entities.vertices) {
    // The copies need different shifts, 3 and 15, which shared vertices cannot give. The shift
    // therefore belongs in each instance's transform, and the local heights stay 20 and 30.
    EXPECT_TRUE(v.position.z == 20 || v.position.z == 30);
  }
  s.run("toggle_relief");
  EXPECT_NEAR(lowest(second), 20, 1e-9);
  EXPECT_NEAR(lowest(plant), 0, 1e-9);
  EXPECT_NEAR(edge_z(apart), 30, 1e-9);
}

TEST(TerrainRelief, TheFlatPlanRefusesExactlyTheCommandsThatShapeTheGround) {
  SlopedGarden garden;
  TestSession& s = garden.s;
  std::map<std::string, bool> enabled;
  // Some commands are unavailable for reasons of their own, so the state with relief on is
  // recorded first and compared after the toggle.
  for (const CommandSpec& spec : registry()) enabled[std::string(spec.id)] = command_status(spec, s).enabled();
  s.run("toggle_relief");
  const std::set<std::string> gated{"sandbox_from_contours",
                                    "sandbox_from_scratch",
                                    "sandbox_smoove",
                                    "sandbox_stamp",
                                    "pond",
                                    "pool",
                                    "garden_ramp",
                                    "garden_level",
                                    "garden_grade",
                                    "garden_steps",
                                    "garden_smooth",
                                    "garden_relief",
                                    "terrain_sculpt",
                                    "garden_raise_lower",
                                    "garden_relief_area",
                                    "garden_retaining_wall"};
  for (const CommandSpec& spec : registry()) {
    const CommandStatus status = command_status(spec, s);
    if (gated.contains(std::string(spec.id))) {
      EXPECT_EQ(status.reason, "this shapes the real ground: turn on View ▸ Terrain Relief first") << spec.id;
    } else if (spec.id != "toggle_relief" && spec.id != "undo" && spec.id != "redo") {
      EXPECT_EQ(status.enabled(), enabled[std::string(spec.id)]) << spec.id;
    }
  }
  // The short name leads to the same command, and the error gives its full id. Running it is
  // refused too, not just its status.
  EXPECT_THAT(
      s.error("smoove", {{"group", id_text(garden.terrain)}, {"center", {0, 0, 0}}, {"radius", 5}, {"height", 1}}),
      testing::StartsWith("command `sandbox_smoove` is not available right now: this shapes the real ground"));
  // Draping lays lines on the ground without shaping it, so it must still run on the flat plan.
  s.run("sandbox_drape", {{"terrain", id_text(garden.terrain)}, {"ids", {id_text(s.edge({-5, 5, 9}, {50, 5, 9}))}}});
}

TEST(TerrainRelief, NeedsATerrainAndAClosedContext) {
  TestSession s;
  EXPECT_EQ(s.error("toggle_relief"), "command `toggle_relief` is not available right now: the model has no terrain");
  SlopedGarden garden;
  // This garden does have a terrain, so the refusal here comes from the open group alone.
  garden.s.run("edit_group", {{"id", id_text(garden.terrain)}});
  EXPECT_THAT(garden.s.error("toggle_relief"), HasSubstr("close the open group or component first"));
}

}  // namespace
}  // namespace qm
