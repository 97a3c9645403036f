/*
 * Sets texture placements by command and by dragging, and measures the outcome through the texture
 * coordinates of points on a face. The tool tests share a fixture that opens a turned, scaled
 * group, so mixing up world and context coordinates shows. Both compare the whole model with a
 * copy taken beforehand, which also catches stray changes.
 */
#include <gmock/gmock.h>

#include "engine/tests/command_expectations.h"
#include "model/core/face_uv.h"

namespace qm {
namespace {

using testing::EndsWith;

/// The texture coordinates, in inches, that a side of the face has at a point of the world.
Vec2 uv_at(const TestSession& s, FaceId face, FaceSide side, const Vec3& point) {
  const UvMap map = face_uv(s.entities(), face, side).value();
  // The map is in the open context's coordinates, so the world point is converted before the map's
  // origin is taken off.
  const Vec3 offset = world_to_context(s, point) - map.origin;
  return {dot(offset, map.u), dot(offset, map.v)};
}

TEST(TexturePosition, ChangesOnlyWhatIsGivenOnOneSide) {
  TestSession s;
  const FaceId top = s.box({0, 0, 0}, {10, 10, 4}).top;
  const Json unplaced = s.run("texture_position", {{"face", top}});
  EXPECT_EQ(unplaced, (Json{{"origin", {0, 0, 4}}, {"rotation", 0}, {"scale", {1, 1}}}));
  EXPECT_EQ(s.undo.size(), 1);

  // The origin is brought onto the face's plane, so the height 99 comes back as 4. The next call
  // gives only a rotation and must keep this origin and scale.
  s.run("texture_position", {{"face", top}, {"origin", {1, 2, 99}}, {"scale", {2, 0.5}}});
  const Json placed = s.run("texture_position", {{"face", top}, {"rotation", 90}});
  EXPECT_EQ(placed["origin"], (Json{1, 2, 4}));
  EXPECT_NEAR(placed["rotation"], 90, 1e-9);
  // From the origin (1, 2, 4) the point lies 6 along y and 1 against x. After the quarter turn u
  // runs along y and v against x, so the scales give 6 / 2 = 3 and 1 / 0.5 = 2.
  EXPECT_LT(distance(uv_at(s, top, FaceSide::Front, {0, 8, 4}), {3, 2}), 1e-9);

  s.run("texture_position", {{"face", top}, {"side", "back"}, {"scale", 3}});
  EXPECT_EQ(s.run("texture_position", {{"face", top}, {"reset", true}}), unplaced);
  EXPECT_NEAR(s.run("texture_position", {{"face", top}, {"side", "back"}})["scale"][1], 3, 1e-9);

  EXPECT_THAT(s.error("texture_position", {{"face", top}, {"scale", {2, "x"}}}), EndsWith(R"([kx, ky], got [2,"x"])"));
  EXPECT_THAT(s.error("texture_position", {{"face", top}, {"scale", 1e6}}), EndsWith("between 1e-6 and 1e6"));
  EXPECT_THAT(s.error("texture_position", {{"face", top}, {"side", "Back"}}), EndsWith(R"(or "back", got "Back")"));
  EXPECT_THAT(s.error("texture_position", {{"face", "f999"}}), EndsWith(R"(no face "f999" in the active context)"));
}

/// Looking down on a square about the origin, which is the top of a turned, scaled group that is open.
struct AboveOpenGroup : TestSession {
  AboveOpenGroup() {
    const InstanceId group =
        box_group({-10, -10, -5}, {10, 10, 0}, mat4_rotation(kUnitZ, 0.5).value() * mat4_scale({2, 2, 2}));
    // The group has to be open before the loop, which goes through the faces of the open context.
    open_edit_context(*this, group).value();
    for (const auto& [id, face] : entities().faces) {
      if (face.plane.normal.z > 0.5) top = id;
    }
    look_down();
    start("texture_position");
  }

  FaceId top;
};

TEST(TexturePositionTool, TheSpotThatWasPressedFollowsThePointerInOneStep) {
  struct Case {
    Held held;
    Vec3 to;
    const char* measure;
  };
  const Vec3 from{4, 0, 0};
  for (const FaceSide side : {FaceSide::Front, FaceSide::Back}) {
    for (const auto& [held, to, measure] :
         {Case{{}, {9, 3, 0}, "Distance"}, Case{{.ctrl = true}, {0, 4, 0}, "Angle"},
          Case{{.shift = true}, {8, 0, 0}, "Scale"}, Case{{.shift = true, .ctrl = true}, {0, -2, 0}, "Scale"}}) {
      SCOPED_TRACE(measure);
      AboveOpenGroup s;
      if (side == FaceSide::Back) s.run("reverse_faces", {{"id", s.top}});
      const Model before = s.model;
      const Vec2 spot = uv_at(s, s.top, side, from);

      s.send(PointerKind::Down, from, held);
      // The detour must not add up in the result. These events carry no held keys, so the mode has
      // to stick from the press.
      s.send(PointerKind::Drag, {5, 5, 0});
      EXPECT_EQ(s.send(PointerKind::Drag, {6, 1, 0}).vcb_label, measure);
      s.send(PointerKind::Up, to);
      s.press("Escape");
      EXPECT_LT(distance(uv_at(s, s.top, side, to), spot), 1e-6);
      EXPECT_EQ(s.run("undo")["undone"], "Position Texture");
      EXPECT_TRUE(s.model == before);
    }
  }
}

TEST(TexturePositionTool, AClickACancelledDragAndAClosedGroupLeaveNoTrace) {
  AboveOpenGroup s;
  const Model before = s.model;
  const std::size_t steps = s.undo.size();
  s.click({4, 0, 0});
  s.drag({0, 0, 0}, {5, 5, 0}, {.ctrl = true});

  s.send(PointerKind::Down, {4, 0, 0});
  s.send(PointerKind::Drag, {6, 1, 0});
  // The drag changes the model itself as it goes, so Escape must put it back and the late release
  // must not apply it again.
  EXPECT_FALSE(s.model == before);
  EXPECT_TRUE(s.press("Escape").preview.empty());
  s.send(PointerKind::Up, {6, 1, 0});

  close_edit_context(s).value();
  s.drag({4, 0, 0}, {6, 1, 0});
  EXPECT_TRUE(s.model == before);
  EXPECT_TRUE(s.undo.size() == steps && s.redo.empty());
}

}  // namespace
}  // namespace qm
