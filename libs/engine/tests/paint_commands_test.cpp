/*
 * Checks the paint command on a yard of two boxes and a group, built anew for every test. The
 * session's bucket remembers the last material, so calls without `material` use it, and undoing or
 * removing that material must put the default in its place.
 */
#include <gtest/gtest.h>

#include "engine/tests/command_expectations.h"

namespace qm {
namespace {

/// Brick is on the front of two faces of a shed that lie side by side, and on the back of a third; on one face
/// of a crate; and on a group and a face inside it.
struct BrickYard : testing::Test {
  BrickYard() {
    // The order fixes the ids: Brick is m1 and Lime is m2.
    for (const char* name : {"Brick", "Lime"}) s.run("material_add", {{"name", name}});
    const InstanceId bin = s.box_group({40, 0, 0}, {50, 10, 10});
    s.run("paint", {{"material", "Brick"}, {"ids", {shed.south, shed.east, crate.top, bin}}});
    s.run("paint", {{"id", shed.top}, {"side", "back"}});
    // Opening the group makes s.entities() its contents, so the face found is one inside it;
    // closing it returns the tests to the root.
    s.run("edit_group", {{"id", bin}});
    s.run("paint", {{"id", s.entities().faces.ids().front()}});
    s.run("close_group");
  }

  const FaceAttrs& attrs(FaceId face) const { return s.entities().faces.at(face).attrs; }

  // The members are built in this order and before the constructor's body, so the session must
  // stand above the boxes.
  TestSession s;
  BoxFaces shed = s.box({0, 0, 0}, {10, 10, 10});
  BoxFaces crate = s.box({20, 0, 0}, {30, 10, 10});
};

TEST_F(BrickYard, EachModePaintsWhatLooksLikeThePickedSide) {
  // Six places have brick: south, east and the back of top on the shed, then the crate's top, the
  // group and the face in it. The shed has 4 bare fronts, the top's among them, and the crate 5.
  const std::tuple<FaceId, std::string_view, int> strokes[]{
      {shed.south, "single", 1},
      {shed.south, "fill", 2},
      {shed.south, "replace_object", 3},
      {shed.south, "replace", 6},
      {shed.west, "adjacent", 4},
      {shed.west, "replace_all", 4 + 5},  // Bare fronts, and only in the open context.
  };
  for (const auto& [face, mode, count] : strokes) {
    EXPECT_EQ(s.run("paint", {{"material", "Lime"}, {"id", face}, {"mode", mode}})["painted"], count) << mode;
    EXPECT_EQ(attrs(face).front_material, MaterialId{2}) << mode;
    s.run("undo");
  }
}

TEST_F(BrickYard, NullIsTheDefaultMaterialAndSoIsOneThatWasRemoved) {
  EXPECT_EQ(s.run("paint", {{"material", nullptr}, {"id", shed.south}})["material"], nullptr);
  EXPECT_FALSE(attrs(shed.south).front_material);

  EXPECT_EQ(s.run("paint", {{"material", "m1"}, {"ids", Json::array()}})["painted"], 0);
  s.run("material_remove", {{"material", "Brick"}});
  EXPECT_FALSE(attrs(shed.top).back_material);
  EXPECT_EQ(s.run("paint", {{"id", shed.south}})["material"], nullptr);
}

TEST_F(BrickYard, UndoingAMaterialLeavesTheDefaultInTheBucket) {
  // Painting no ids loads the bucket without an undo step, so the one undo takes back the new
  // material.
  s.run("paint", {{"material", s.run("material_add", {{"name", "Tar"}})["material"]}, {"ids", Json::array()}});
  s.run("undo");
  EXPECT_EQ(s.run("paint", {{"id", shed.south}})["material"], nullptr);
}

TEST_F(BrickYard, BadArgumentsAreRefused) {
  expect_refusals(s, {{"paint", R"({"material": "Oak"})", R"(no material "Oak")"},
                      {"paint", R"({"side": "Back"})", R"(`side` must be "front" or "back", got Back)"},
                      {"paint", R"({"mode": "Fill"})", "unknown `mode` Fill"},
                      {"paint", R"({"mode": "fill", "id": "e1"})", "fill/replace modes need a face as the first id"},
                      {"paint", R"({"mode": "fill", "id": "f999"})", "no such face"},
                      {"material_remove", "{}", "`material` is required"}});
}

}  // namespace
}  // namespace qm
