/*
 * Checks the commands that make, place, glue, lock, copy and reparent components. Many tests start
 * from a wall with a window glued to it, whose opening is worked out from the glued instance when
 * asked for and is not stored in the wall's face. The others build groups of their own, often
 * turned and scaled, so that a mix-up of local and world coordinates shows in the numbers.
 * Commands without an `id` or `path` work on the selection that the previous command left, so the
 * order of the calls matters.
 */
#include <gtest/gtest.h>

#include "engine/tests/command_expectations.h"
#include "engine/tests/near.h"
#include "model/components/openings.h"
#include "model/core/attributes.h"
#include "model/view/scenes.h"

namespace qm {
namespace {

const std::string kLocked = "locked groups and components cannot be changed (Edit > Unlock)";

Aabb world_box(const TestSession& s, const InstancePath& path) { return model_bounds(s.model, SubtreeScope{path}); }

/// A quarter turn at twice the size.
constexpr Mat4 kTurnedAndScaled = mat4_from_axes({100, 50, 0}, kUnitY * 2, kUnitX * -2, kUnitZ * 2);

/// A wall 200 long and 100 high, whose front lies in y = 0, with a window of 30 by 40 made from a rectangle on it.
struct WallWithWindow : testing::Test {
  // The rectangle drawn on the front becomes a face of its own, and `make_component` takes it out
  // of the wall. The ids kept here are those of the new instance and of the face that it was glued
  // to.
  WallWithWindow() {
    s.box({0, 0, 0}, {200, 10, 100});
    const FaceId pane = s.face({{20, 0, 30}, {50, 0, 30}, {50, 0, 70}, {20, 0, 70}});
    const Json made =
        s.run("make_component", {{"id", pane}, {"name", " Window "}, {"glue_to", "Vertical"}, {"cut_opening", true}});
    window = s.id<InstanceId>(made["instance"]);
    wall = s.id<FaceId>(made["glued_to"]);
  }

  // Worked out afresh on each call, so a test sees the openings as the model stands at that
  // moment.
  OpeningLoops openings() const { return opening_holes(s.model, s.entities(), Visibility::All)[wall]; }
  const ComponentInstance& instance(InstanceId id) const { return s.entities().instances.at(id); }

  TestSession s;
  InstanceId window;
  FaceId wall;
};

TEST_F(WallWithWindow, TheWindowCutsTheWallAndFollowsItThroughUndoSaveAndOpen) {
  // Compares the opening with the window's own bounds as well, so that neither can move without
  // the other.
  const auto expect_opening_at = [&](double y) {
    ASSERT_EQ(openings().size(), 1u);
    EXPECT_TRUE(near(aabb_of(openings()[0]), {{20, y, 30}, {50, y, 70}}));
    EXPECT_TRUE(near(world_box(s, {window}), {{20, y, 30}, {50, y, 70}}));
  };
  EXPECT_TRUE(s.entities().faces.at(wall).inner.empty()) << "the hole belongs to the window, and not to the wall";
  // The window's blue axis points out of the wall, whose front looks towards -y.
  EXPECT_TRUE(near(instance(window).transform.axis(2), -kUnitY));
  expect_opening_at(0);

  s.run("pushpull", {{"face", wall}, {"distance", 15}});
  expect_opening_at(-15);
  s.run("undo");
  expect_opening_at(0);
  s.run("redo");

  s.run("save", {{"path", "wall.qmo"}});
  s.run("new");
  s.run("open", {{"path", "wall.qmo"}});
  // The ids taken before the save still name the same wall and window after the file is opened.
  // The front stood at -15, so 5 more puts it at -20.
  s.run("pushpull", {{"face", wall}, {"distance", 5}});
  expect_opening_at(-20);

  s.run("resize_model", {{"measured", 1}, {"length", 2}, {"confirm", true}});
  // The factor 2 / 1 applies to the opening too: x from 20 to 50 becomes 40 to 100, and z from 30
  // to 70 becomes 60 to 140.
  EXPECT_TRUE(near(aabb_of(openings().at(0)), {{40, -40, 60}, {100, -40, 140}}));
  s.run("delete", {{"id", window}});
  EXPECT_TRUE(openings().empty());
}

TEST_F(WallWithWindow, APlacedComponentStandsOnTheFaceAtItsPosition) {
  // The caller's extra arguments are kept and the definition and position are added to them. The
  // instance is returned as a copy, so a later placement cannot disturb it.
  const auto place = [&](const Vec3& position, Json arguments = Json::object()) {
    arguments.update({{"definition", "Window"}, {"position", position}});
    return instance(s.id<InstanceId>(s.run("place_component", arguments)["instance"]));
  };
  // 0.003 off the wall is near enough to glue, and the component is drawn onto y = 0; 0.005 below
  // is too far. The turn of 90 degrees goes about the wall's normal -y, which takes red from x to
  // z.
  const ComponentInstance glued = place({100, -0.003, 30}, {{"rotation", 90}});
  EXPECT_EQ(glued.glued_to, wall);
  EXPECT_TRUE(near(glued.transform.translation(), {100, 0, 30}));
  EXPECT_TRUE(near(glued.transform.axis(0), kUnitZ));
  EXPECT_EQ(openings().size(), 2u);

  // Three reasons to stay unglued: too far from the wall, glue declined, and a face that is
  // horizontal where the definition asks for a vertical one.
  for (const ComponentInstance& upright :
       {place({150, -0.005, 30}), place({150, 0, 30}, {{"glue", false}}), place({150, 5, 100})}) {
    EXPECT_FALSE(upright.glued_to);
    EXPECT_TRUE(near(upright.transform.axis(2), kUnitZ));
  }

  // A face that is named draws the component onto its plane, from z = 0 up to 100, even where it
  // cannot be glued.
  const ComponentInstance laid = place({150, 5, 0}, {{"face", face_at_point(s.entities(), {150, 5, 100}).value()}});
  EXPECT_FALSE(laid.glued_to) << "the top of the wall is not vertical";
  EXPECT_TRUE(near(laid.transform.translation(), {150, 5, 100}));
}

TEST_F(WallWithWindow, GlueIsTakenAwayFoundAgainAndMovedToAnotherFace) {
  // An explicit null takes the glue away, while leaving `face` out, as below, looks for a face
  // where the window already is.
  EXPECT_EQ(s.run("glue_component", {{"face", nullptr}})["glued_to"], nullptr);
  EXPECT_TRUE(openings().empty());
  EXPECT_EQ(s.run("glue_component")["glued_to"], Json(wall));

  const FaceId back = face_at_point(s.entities(), {100, 10, 50}).value();
  EXPECT_EQ(s.run("glue_component", {{"face", back}})["glued_to"], Json(back));
  // Gluing to the back moves the window through the thickness of the wall, from y = 0 to y = 10.
  EXPECT_TRUE(near(instance(window).transform.translation(), {20, 10, 30}));
  EXPECT_THAT(s.error("glue_component", {{"face", face_at_point(s.entities(), {100, 5, 100}).value()}}),
              testing::HasSubstr("does not glue to faces of that orientation"));
}

TEST_F(WallWithWindow, ANewGlueSettingReachesInstancesInClosedGroups) {
  s.run("select_all");
  const InstanceId house = s.id<InstanceId>(s.run("make_group")["instance"]);
  const auto glued_inside = [&] {
    return (*entities_at_path(s.model, {&house, 1})->instances.begin()).second.glued_to;
  };
  ASSERT_TRUE(glued_inside());

  const Json changed =
      s.run("component_options", {{"definition", "Window"}, {"name", " Hatch "}, {"glue_to", "sloped"}});
  EXPECT_EQ(changed["name"], "Hatch");
  EXPECT_EQ(changed["behavior"]["cut_opening"], true);
  // The wall is vertical, so a window that now takes sloped faces has to let go of it, although
  // its group is not open. `cut_opening` was not passed and keeps its value.
  EXPECT_FALSE(glued_inside());
}

TEST_F(WallWithWindow, BadArgumentsAreRefused) {
  // The window holds no instance, so this path would lead nowhere in any case; the expected error
  // shows that the depth is judged before the path is followed.
  const std::string too_deep = json::compact({{"path", std::vector(66, window)}});
  expect_refusals(
      s, {{"make_component", R"({"axes": {}})", "`axes.origin` ([x, y, z]) is required"},
          {"make_component", R"({"axes": {"origin": [0,0,0], "x_axis": [0,0,0]}})", "`axes.x_axis` must not be zero"},
          {"make_component", R"({"axes": {"origin": [0,0,0], "y_axis": [2,0,0]}})", "parallel to the x axis"},
          {"make_component", R"({"axes": 3})", R"(or {"origin", "x_axis", "y_axis"}, got 3)"},
          {"component_options", R"({"glue_to": "diagonal"})", R"(vertical or sloped, got "diagonal")"},
          {"component_options", R"({"name": "Gate", "description": 3})", "`description` must be a string, got 3"},
          {"component_attributes", R"({"definition": "Door"})", R"(`definition`: "Door" is not a definition)"},
          {"make_unique", R"({"ids": ["f1"]})", R"(select a group or component (or pass `ids`: ["i3"]))"},
          {"lock", R"({"id": "i999"})", "entity not found: i999"},
          {"set_instance", R"({"path": []})", "`path` is empty"},
          {"set_instance", too_deep, "`path` is too deep"},
          {"reparent_instance", "{}", "`path` must be an array of instance ids from the root"},
          {"reparent_instance", R"({"path": ["i999"]})", "`path` does not lead to an instance"},
          {"place_component", R"({"position": [0,0,0]})", "`definition` is required"},
          {"place_component", R"({"definition": "d1", "position": [0,0,0], "rotation": 2e6})", "is out of range"},
          {"glue_component", R"({"face": "f999"})", R"("f999" is not a face of the active context)"}});
}

TEST(MakeComponent, TakesItsAxesAsAskedAndMovesNothing) {
  const std::pair<Json, Mat4> cases[]{
      {nullptr, mat4_translation({10, 20, 5})},
      {"world", {}},
      {{{"origin", Vec3{1, 2, 3}}, {"x_axis", Vec3{0, 2, 0}}, {"y_axis", Vec3{-1, 1, 0}}},
       mat4_from_axes({1, 2, 3}, kUnitY, -kUnitX, kUnitZ)},
  };
  // With no axes given, the origin is the lowest corner of the group and the box together, (10,
  // 20, 5). In the last case the given axes are not square: x is scaled to length 1, and y loses
  // its part along x, which turns (-1, 1, 0) into (-1, 0, 0).
  for (const auto& [axes, transform] : cases) {
    TestSession s;
    s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({10, 30, 5}));
    s.box({15, 20, 8}, {30, 40, 10});
    s.run("select_all");
    const Json made = s.run("make_component", {{"axes", axes}});
    EXPECT_EQ(s.entities().instances.at(s.id<InstanceId>(made["instance"])).transform, transform) << axes;
    EXPECT_TRUE(spans(s, {10, 20, 5}, {30, 40, 10}));
    EXPECT_EQ(s.run("component_attributes")["name"], "Component#1") << "groups are not counted";
  }
}

TEST(MakeComponent, CanLeaveTheGeometryLooseAndTheDefinitionToBePurged) {
  TestSession s;
  s.box({1, 2, 3}, {11, 12, 13});
  s.run("select_all");
  const Json made = s.run("make_component", {{"replace", false}});
  EXPECT_EQ(made["instance"], nullptr);
  EXPECT_NEAR(s.volume(), 1000, 1e-9);
  EXPECT_EQ(s.selection.faces.size(), 6u);
  EXPECT_EQ(s.run("component_list")["definitions"].at(0)["instances"], 0);

  // Stands for a definition that is waiting to be placed. The purge must clear it, or it would
  // name a definition that is gone.
  s.place_definition = s.id<DefinitionId>(made["definition"]);
  EXPECT_EQ(s.run("purge_components")["removed"], 1);
  EXPECT_FALSE(s.place_definition);
}

TEST(Instances, MakeUniqueCopiesADefinitionWithItsDictionariesUntilNoneIsShared) {
  TestSession s;
  s.box({0, 0, 0}, {1, 1, 1});
  s.run("select_all");
  const DefinitionId door = s.id<DefinitionId>(s.run("make_component", {{"name", "Door"}})["definition"]);
  s.run("set_attribute", {{"owner", door}, {"dict", "order"}, {"key", "price"}, {"value", 80}});
  s.run("place_component", {{"definition", door}, {"position", Vec3{5, 0, 0}}});
  EXPECT_EQ(s.run("select_instances", {{"definition", "Door"}})["selection"].size(), 2u);

  // The first instance gets a copy. That leaves the second as the sole user of Door, so it keeps
  // the original.
  const Json definitions = s.run("make_unique")["definitions"];
  const DefinitionId copy = s.id<DefinitionId>(definitions[0]);
  EXPECT_EQ(definitions[1], Json(door));
  EXPECT_EQ(s.model.definitions.at(copy).name, "Door#1");
  EXPECT_TRUE(lookup_attribute(s.model.attributes, copy, "order", "price"));
}

TEST(Instances, ACopyKeepsTheDictionariesOfItsEntitiesAndWhatScenesHideInIt) {
  TestSession s;
  const FaceId lid = s.box({0, 0, 0}, {1, 1, 1}).top;
  s.run("set_attribute", {{"owner", lid}, {"dict", "order"}, {"key", "finish"}, {"value", "oil"}});
  s.run("select_all");
  const Json made = s.run("make_component");
  s.run("edit_group", {{"id", made["instance"]}});
  // The lid is looked up again by its place, because the face now lives in the definition.
  const FaceId inner_lid = face_at_point(s.entities(), {0.5, 0.5, 1}).value();
  s.run("hide", {{"id", inner_lid}});
  s.run("close_group");
  s.run("add_scene");
  s.run("place_component", {{"definition", made["definition"]}, {"position", Vec3{5, 0, 0}}});

  const DefinitionId copy = s.id<DefinitionId>(s.run("make_unique")["definitions"][0]);
  // Making the copy leaves its lid hidden as it was, so the scene is activated to see whether it
  // knows the copy. If it listed just the original's lid, this could show the lid in the copy.
  s.run("activate_scene");
  EXPECT_TRUE(s.model.definitions.at(copy).entities.faces.at(inner_lid).attrs.hidden);
  EXPECT_TRUE(lookup_attribute(s.model.attributes, OwnedEntity{Owner{copy}, inner_lid}, "order", "finish"));
}

TEST(Instances, ALockHoldsUntilItIsLifted) {
  TestSession s;
  const InstanceId outer = s.box_group({0, 0, 0}, {1, 1, 1}, mat4_scale({-2, 3, 4}));
  s.run("edit_group", {{"id", outer}});
  const InstanceId inner = s.box_group({0, 0, 0}, {1, 1, 1});
  s.run("close_group");
  EXPECT_EQ(s.run("set_instance", {{"path", {outer, inner}}, {"name", " Shed "}, {"locked", true}})["name"], "Shed");
  // The selection is the outer group, left by `close_group`. The count tells how many instances
  // changed, hence 0 the second time.
  EXPECT_EQ(s.run("lock")["locked"], 1);
  EXPECT_EQ(s.run("lock")["locked"], 0);

  expect_refusals(s, {{"make_unique", "{}", kLocked},
                      {"reset_scale", "{}", kLocked},
                      {"glue_component", "{}", kLocked},
                      {"set_instance", R"({"hidden": true})", kLocked}});
  EXPECT_EQ(s.error("reparent_instance", {{"path", {outer, inner}}}), kLocked);
  // A locked instance takes this change because the same call unlocks it. The inner group stays
  // locked and is the one that `unlock_all` counts.
  EXPECT_EQ(s.run("set_instance", {{"name", "Yard"}, {"locked", false}})["name"], "Yard");
  EXPECT_EQ(s.run("unlock_all")["unlocked"], 1);

  s.run("reset_scale");
  // Red points to -x and green to +y, and their cross product is -z. A unit box along those axes
  // fills x from -1 to 0, y from 0 to 1 and z from -1 to 0.
  EXPECT_TRUE(spans(s, {-1, 0, -1}, {0, 1, 0})) << "red and green keep their directions, so blue turns over";
}

TEST(Instances, ReparentingKeepsThePlaceInTheWorldAndInTheScenes) {
  TestSession s;
  const InstanceId yard = s.box_group({0, 0, 0}, {1, 1, 1}, kTurnedAndScaled);
  const InstanceId shed = s.box_group({5, 5, 0}, {9, 8, 7});
  // The shed is hidden just while the scene is made, so the scene alone remembers it as hidden.
  s.run("set_instance", {{"id", shed}, {"hidden", true}});
  insert_scene(s.model, "Bare", {}, {}).value();
  s.run("set_instance", {{"id", shed}, {"hidden", false}});
  EXPECT_THAT(s.error("reparent_instance", {{"path", {yard}}, {"into", {yard}}}), testing::EndsWith("into itself"));

  // The shed is open while it is moved. Its old path no longer leads anywhere afterwards, so the
  // command has to close it.
  s.run("edit_group", {{"id", shed}});
  const Json path = s.run("reparent_instance", {{"path", {shed}}, {"into", {yard}}})["path"];
  const InstanceId moved = s.id<InstanceId>(path.at(1));
  EXPECT_TRUE(s.edit_path.empty());
  EXPECT_TRUE(near(world_box(s, {yard, moved}), {{5, 5, 0}, {9, 8, 7}}));

  apply_scene(s.model, 0).value();
  // The shed has a new path inside the yard, and the scene must have followed it there.
  EXPECT_TRUE(entities_at_path(s.model, {&yard, 1})->instances.at(moved).hidden);
}

TEST(Placement, InATurnedScaledGroupComponentsTakeItsCoordinatesAndTextTheWorlds) {
  TestSession s;
  // The group maps (x, y, z) to (100 - 2y, 50 + 2x, 2z), and the top of its box lies at z = 0.
  const InstanceId yard = s.box_group({0, 0, -1}, {20, 10, 0}, kTurnedAndScaled);
  s.run("edit_group", {{"id", yard}});
  const FaceId top = face_at_point(s.entities(), {10, 5, 0}).value();
  const FaceId mat = s.rectangle_on(top, {1, 1}, {2, 1});
  const Json made = s.run("make_component", {{"id", mat}, {"glue_to", "horizontal"}, {"cut_opening", true}});
  ASSERT_NE(made["glued_to"], nullptr);

  const Json placed = s.run("place_component", {{"definition", made["definition"]}, {"position", Vec3{10, 5, 0}}});
  EXPECT_EQ(placed["glued_to"], made["glued_to"]);
  // The mat is 2 by 1 in the group. Placed at (10, 5, 0) it covers x from 10 to 12 and y from 5 to
  // 6 there, which is x from 88 to 90 and y from 70 to 74 in the world.
  EXPECT_TRUE(near(world_box(s, {yard, s.id<InstanceId>(placed["instance"])}), {{88, 70, 0}, {90, 74, 0}}));

  const Json hovering = s.run("place_component", {{"definition", made["definition"]}, {"position", Vec3{15, 5, 9}}});
  EXPECT_EQ(s.run("glue_component", {{"face", made["glued_to"]}})["glued_to"], made["glued_to"]);
  // Gluing drops the component from height 9 onto the top at 0 and leaves its other two
  // coordinates alone.
  EXPECT_TRUE(near(world_box(s, {yard, s.id<InstanceId>(hovering["instance"])}), {{88, 80, 0}, {90, 84, 0}}));

  const Json text = s.run("text3d", {{"text", "H"}, {"height", 7}, {"position", Vec3{3, 4, 5}}});
  // Here the position is taken in the world, and the letter stays 7 high although the group
  // doubles its contents.
  EXPECT_TRUE(near(world_box(s, {yard, s.id<InstanceId>(text["instance"])}), {{3, 4, 5}, {8, 11, 5}}));
}

}  // namespace
}  // namespace qm
