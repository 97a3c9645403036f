/*
 * Checks the terrain sculpting commands on flat square sandboxes. A test makes the terrain group,
 * often clears the selection so that the command has to find the ground under the stroke by
 * itself, runs the command, and then reads back the reply, the heights in world coordinates or the
 * recorded grading. Refusals are listed as command, arguments and a piece of the expected message.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "engine/tests/command_expectations.h"
#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "model/core/model.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

using testing::HasSubstr;

InstanceId scratch(TestSession& s, double size, double spacing) {
  return TestSession::id<InstanceId>(
      s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {size, size}}, {"spacing", spacing}})["group"]);
}

const ComponentDefinition& definition_of(const TestSession& s, InstanceId group) {
  return *find_definition(s.model, s.model.root.instances.at(group).definition);
}

// Rebuilds the mesh from the group's faces on each call, so it reflects the latest stroke, and
// moves the points into world space first. The group must stand in the model's root and the point
// must lie over the terrain.
double world_height(const TestSession& s, InstanceId group, Vec2 at) {
  const Entities& entities = definition_of(s, group).entities;
  TerrainMesh mesh = terrain_mesh_from_faces(entities, entities.faces.ids()).value();
  for (Vec3& p : mesh.points) p = mat4_transform_point(s.model.root.instances.at(group).transform, p);
  return TerrainIndex(mesh).height(at).value().second;
}

TEST(EarthworksCommands, ARaiseDabFindsTheTerrainBelowAndRecordsItsFill) {
  TestSession s;
  const InstanceId terrain = scratch(s, 200, 5);
  s.run("select", {{"ids", Json::array()}});
  const Model before = s.model;
  const Json result = s.run("garden_raise_lower", {{"path", {{100, 100, 0}}}, {"radius", 40}, {"strength", 8}});
  EXPECT_EQ(result["terrain"], fmt::format("i{}", terrain.value));
  EXPECT_EQ(result["mode"], "raise");
  EXPECT_GT(result["fill_m3"].get<double>(), 0);
  EXPECT_NEAR(result["cut_m3"].get<double>(), 0, 1e-12);
  EXPECT_DOUBLE_EQ(result["net_m3"].get<double>(), result["fill_m3"].get<double>() - result["cut_m3"].get<double>());
  // The full strength of 8 is reached at the centre; 20 away, at half the radius of 40, half of it
  // remains.
  EXPECT_NEAR(world_height(s, terrain, {100, 100}), 8, 1e-9);
  EXPECT_NEAR(world_height(s, terrain, {120, 100}), 4, 1e-9);

  const auto& gradings = std::get<TerrainInfo>(definition_of(s, terrain).garden.value()).gradings;
  ASSERT_EQ(gradings.size(), 1);
  EXPECT_EQ(gradings[0].label, "Sculpt (raise)");
  // The record holds the fill in another unit of volume; dividing by this number gives the cubic
  // metres of the reply.
  EXPECT_NEAR(gradings[0].fill / 61023.74409473229, result["fill_m3"].get<double>(), 1e-12);

  // One undo has to take back the heights and the grading record together.
  s.run("undo");
  EXPECT_TRUE(s.model == before);
}

TEST(EarthworksCommands, ModesAreReadAsTheCommandsSay) {
  TestSession s;
  const InstanceId terrain = scratch(s, 200, 5);
  EXPECT_EQ(s.run("terrain_sculpt", {{"mode", " Raise "}, {"path", {{100, 100, 0}}}})["mode"], "raise");
  EXPECT_EQ(s.run("sculpt", {{"mode", "smooth"}, {"path", {{100, 100, 0}}}})["mode"], "smooth");
  EXPECT_EQ(s.run("garden_raise_lower", {{"mode", "LOWER"}, {"path", {{50, 50, 0}}}, {"strength", 4}})["mode"],
            "lower");
  EXPECT_NEAR(world_height(s, terrain, {50, 50}), -4, 1e-9);
  // Unlike terrain_sculpt, this command ignores case but not spaces: with its trailing space the
  // mode is not recognised as lower, and falls back to raise.
  EXPECT_EQ(s.run("garden_raise_lower", {{"mode", "lower "}, {"path", {{150, 150, 0}}}})["mode"], "raise");
  const Json level = s.run("garden_level", {{"path", {{150, 50, 0}}}, {"height", 10}, {"strength", 0}});
  EXPECT_EQ(level["moved"], 0);
  EXPECT_EQ(s.run("garden_relief_area", {{"outline", {{20, 20, 0}, {80, 20, 0}, {80, 80, 0}}}, {"seed", 4}})["mode"],
            "relief");
}

TEST(EarthworksCommands, RefuseBadStrokes) {
  TestSession s;
  scratch(s, 200, 5);
  s.run("select", {{"ids", Json::array()}});
  // The order of the checks shows here: the long unknown mode comes without a path, yet the mode
  // is what gets refused, with its first 20 letters quoted. The point (900, 900) is off the 200 by
  // 200 terrain, and the reason depends on whether a terrain was named.
  expect_refusals(
      s, {
             {"terrain_sculpt", R"({"path": [[1, 1, 0]]})", "`mode` (raise, lower, level, smooth, relief) is required"},
             {"terrain_sculpt", R"({"mode": "rise", "path": [[1, 1, 0]]})",
              R"(`mode` must be raise, lower, level, smooth or relief, got "rise")"},
             {"terrain_sculpt", R"({"mode": "abcdefghijklmnopqrstuvwxyz1234"})", R"(got "abcdefghijklmnopqrst")"},
             {"garden_relief_area", R"({"path": [[1, 1, 0]]})", "`outline` ([[x,y,z], …]) is required"},
             {"garden_relief_area", R"({"outline": [[1, 1, 0], [2, 2, 0]]})", "`outline` needs at least three points"},
             {"garden_level", R"({"path": []})", "`path` needs at least one point"},
             {"garden_level", R"({"path": [[1, 1, 0]], "strength": 1.5})",
              "`strength` of level and smooth is a factor between 0 and 1"},
             {"garden_smooth", R"({"path": [[1, 1, 0]], "radius": 0})", "`radius` must be positive"},
             {"garden_relief", R"({"path": [[1, 1, 0]], "scale": 0})", "`scale` must be positive"},
             {"garden_raise_lower", R"({"path": [[900, 900, 0]]})", "or open the terrain group"},
             {"garden_raise_lower", R"({"path": [[900, 900, 0]], "terrain": "i1"})",
              "not allowed: the stroke is not over the terrain"},
         });
}

TEST(EarthworksCommands, AScaledTerrainGetsTheStrokeInItsFrameAndGivesTrueVolumes) {
  TestSession plain;
  const InstanceId flat = scratch(plain, 200, 10);
  const Json direct = plain.run("garden_raise_lower", {{"path", {{100, 100, 0}}}, {"radius", 40}, {"strength", 8}});

  TestSession s;
  const InstanceId scaled = scratch(s, 100, 5);
  // Doubling size 100 with spacing 5 gives the same ground as 200 with spacing 10. In the group's
  // own frame the stroke has radius 20, height 4 and an eighth of the volume, so a factor left out
  // would show in the comparisons below.
  s.run("scale", {{"factor", 2}, {"center", {0, 0, 0}}, {"ids", {fmt::format("i{}", scaled.value)}}});
  s.run("select", {{"ids", Json::array()}});
  const Json result = s.run("garden_raise_lower", {{"path", {{100, 100, 0}}}, {"radius", 40}, {"strength", 8}});
  EXPECT_NEAR(result["fill_m3"].get<double>(), direct["fill_m3"].get<double>(), 1e-9);
  EXPECT_NEAR(world_height(s, scaled, {120, 100}), world_height(plain, flat, {120, 100}), 1e-9);
}

TEST(EarthworksCommands, TheTerrainWinsOverAPlainGroupStandingOnIt) {
  TestSession s;
  const InstanceId terrain = scratch(s, 200, 5);
  s.box_group({90, 90, 0}, {110, 110, 30});  // a plain box standing on the terrain
  s.run("select", {{"ids", Json::array()}});
  // The box's top at 30 is above the ground at this point, so picking the uppermost group would
  // name the wrong one.
  EXPECT_EQ(s.run("garden_smooth", {{"path", {{100, 100, 0}}}})["terrain"], fmt::format("i{}", terrain.value));
}

}  // namespace
}  // namespace qm
