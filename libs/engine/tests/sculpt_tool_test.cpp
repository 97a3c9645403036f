/*
 * Works the terrain brushes as a user would, with typed values, clicks, drags and keys, and then
 * reads the height of the ground at chosen points. Each test lays a grid first and starts a tool
 * on it; typed values stay in force for the strokes that follow. A stroke runs from a press on the
 * terrain to the release and makes a single undo step, while one that was cancelled or began off
 * the terrain makes none.
 */
#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/tests/terrain_tool_test.h"
#include "engine/tools/feedback.h"
#include "json/json.h"
#include "model/core/model.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

struct SculptTools : TerrainToolTest {};
QM_TOOL_SUITE(SculptTools);

// The brush is strongest at its centre and fades to nothing at its radius. With radius 20 and
// strength 5 the ground rises 5 at the centre, 2.5 at 10 away and 0 at 30 away.
TEST_P(SculptTools, AClickIsOneDabAndOneUndoStep) {
  grid();
  EXPECT_THAT(s.start("garden_raise_lower").status,
              StartsWith("Raise / Lower: drag over the terrain (a negative strength lowers). Type radius,strength."));
  s.type("20,5");
  EXPECT_EQ(s.hover({50, 30, 0}).vcb_value,
            fmt::format("{}, {}", format_model_length(s, 20), format_model_length(s, 5)));
  const ToolView done = s.click({50, 30, 0});
  EXPECT_THAT(done.status, MatchesRegex(R"(.*\(cut 0\.000 m³, fill 0\.[0-9]{3} m³\))"));
  EXPECT_EQ(s.undo.size(), 1);
  EXPECT_EQ(last_step(), "Sculpt Terrain");
  EXPECT_NEAR(height_at({50, 30}), 5, 1e-9);
  EXPECT_NEAR(height_at({60, 30}), 2.5, 1e-9);
  EXPECT_NEAR(height_at({80, 30}), 0, 1e-9);

  // The tool is still running after the click. The same dab with the opposite strength takes the
  // ground back from 5 to 0.
  s.type("20,-5");
  s.click({50, 30, 0});
  EXPECT_NEAR(height_at({50, 30}), 0, 1e-9);
}

// Dabs that overlap along one stroke do not add up: the ground is 4 high all along the path, not
// higher where the brush lingered. The point at y = 50 is 20 away from the path and so outside the
// radius of 10.
TEST_P(SculptTools, ADragIsOneStrokeAlongItsPath) {
  grid();
  s.start("garden_raise_lower");
  s.type("10,4");
  s.drag({20, 30, 0}, {80, 30, 0});
  EXPECT_EQ(s.undo.size(), 1);
  for (const double x : {20.0, 50.0, 80.0}) EXPECT_NEAR(height_at({x, 30}), 4, 1e-9) << x;
  EXPECT_NEAR(height_at({50, 50}), 0, 1e-9);
}

TEST_P(SculptTools, ThePointerOffTheTerrainCarriesNoBrush) {
  grid();
  s.start("garden_raise_lower");
  s.type("10,4");
  const auto skyward = [&](PointerKind kind) {
    // The event is otherwise an ordinary one over the terrain. Only its ray is turned straight up,
    // so that it meets no ground.
    PointerEvent event = s.event_at({50, 30, 0}, kind);
    event.ray.direction = {0, 0, 1};
    return tool_pointer_event(s, event).value();
  };
  EXPECT_FALSE(s.hover({50, 30, 0}).preview.lines.empty());
  const ToolView in_sky = skyward(PointerKind::Move);
  EXPECT_TRUE(in_sky.preview.lines.empty() && in_sky.preview.points.empty());
  const ToolView beyond = s.hover({150, 30, 0});
  EXPECT_TRUE(beyond.preview.lines.empty() && beyond.preview.points.empty());

  // A press in the sky starts no stroke, though the drag goes on over the terrain.
  skyward(PointerKind::Down);
  s.send(PointerKind::Drag, {50, 30, 0});
  s.send(PointerKind::Up, {80, 30, 0});
  EXPECT_TRUE(s.undo.empty());

  // A stroke released in the sky shapes the ground that it went over.
  s.send(PointerKind::Down, {20, 30, 0});
  s.send(PointerKind::Drag, {50, 30, 0});
  skyward(PointerKind::Up);
  EXPECT_EQ(s.undo.size(), 1);
  for (const double x : {20.0, 50.0}) EXPECT_NEAR(height_at({x, 30}), 4, 1e-9) << x;
}

TEST_P(SculptTools, ADragWhoseStrokeWasCancelledDrawsAndDoesNothing) {
  grid();
  s.start("garden_raise_lower");
  s.type("10,4");
  s.send(PointerKind::Down, {20, 30, 0});
  s.send(PointerKind::Drag, {40, 30, 0});
  // The button is still down after Escape, so drag events keep coming. They must neither draw a
  // stroke nor start a new one, and the release must not record a step.
  s.press("Escape");
  s.send(PointerKind::Drag, {60, 30, 0});
  const ToolView view = s.send(PointerKind::Drag, {80, 30, 0});
  EXPECT_TRUE(std::ranges::none_of(view.preview.lines, [](const PreviewLine& line) { return line.dashed; }));
  s.send(PointerKind::Up, {80, 30, 0});
  EXPECT_TRUE(s.undo.empty());
  EXPECT_NEAR(height_at({60, 30}), 0, 1e-9);
}

TEST_P(SculptTools, LevelFlattensToATypedHeight) {
  grid();
  s.start("garden_level");
  // Two values set radius and strength, while a single one sets the height to level to. At
  // strength 1 one click brings the centre all the way to 3.
  s.type("20,1");
  s.type("3");
  s.click({50, 30, 0});
  EXPECT_NEAR(height_at({50, 30}), 3, 1e-9);
}

TEST_P(SculptTools, TypedValuesAreCheckedByMode) {
  grid();
  s.start("garden_level");
  // The radius is valid in these two lines, so that the message is about the strength.
  EXPECT_EQ(s.type_error("1m,2"), "the strength of Level and Smooth is between 0 and 1");
  EXPECT_EQ(s.type_error("1m,x"), "the strength of Level and Smooth is a number between 0 and 1");
  EXPECT_EQ(s.type_error("0,0.5"), "the radius must be positive");
  s.start("garden_smooth");
  // A single value is the radius in Smooth, where Level takes it as a height.
  EXPECT_EQ(s.type_error("-1m"), "the radius must be positive");
  s.start("garden_relief");
  // A missing, a negative and a fractional seed are refused alike, while a leading plus sign is
  // accepted below.
  for (const std::string_view bad : {"seed", "seed -3", "seed 7.5"}) {
    EXPECT_EQ(s.type_error(bad), "type the seed as a whole number: seed 7") << bad;
  }
  s.type("seed +7");
  s.click({500, 500, 0});  // off the terrain: no stroke
  EXPECT_TRUE(s.undo.empty());
}

TEST_P(SculptTools, ReliefInAnAreaTakesAClickedOutline) {
  grid();
  EXPECT_THAT(s.start("garden_relief_area").status, StartsWith("Relief in Area: click the corners of the area"));
  s.type("10,6");
  s.click({30, 20, 0});
  s.click({70, 20, 0});
  // An area needs three corners.
  EXPECT_EQ(s.press("Enter").status.find("cut"), std::string::npos);  // two points: the key is not taken
  s.click({70, 40, 0});
  const ToolView done = s.press("Enter");
  EXPECT_THAT(done.status, HasSubstr("(cut "));
  EXPECT_EQ(last_step(), "Sculpt Terrain");
  // The relief may go up or down, so only the size of the change is checked. The point lies inside
  // the triangle, whose slanting side is at y = 35 where x = 60; the other point lies well
  // outside.
  EXPECT_GT(std::abs(height_at({60, 30})), 0);
  EXPECT_NEAR(height_at({10, 50}), 0, 1e-9);

  // The tool takes a new outline right after the last one. Clicking the first corner again does
  // the same as Enter.
  s.click({30, 20, 0});
  s.click({70, 20, 0});
  s.click({70, 40, 0});
  s.click({30, 20, 0});  // on the first point: closed
  EXPECT_EQ(s.undo.size(), 2);
}

}  // namespace
}  // namespace qm
