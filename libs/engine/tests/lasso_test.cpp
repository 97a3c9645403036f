/*
 * Drives lasso selection both through pointer events sent to the tool and through the `lasso`
 * command, which takes loop, view and mode as arguments. In the tool the turning direction of the
 * stroke picks the rule, and held keys decide how the result joins the old selection. Strokes
 * within a test build on each other, since each starts from the selection the last one left.
 */
#include <algorithm>
#include <random>

#include "engine/tests/command_expectations.h"
#include "engine/tests/tool_test.h"
#include "geom/polygon.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Lasso : public ToolTest {
 protected:
  Lasso() { s.start("lasso"); }

  // The selection is read after Up. The loop closes itself, so callers don't repeat the first
  // point at the end.
  std::vector<EntityId> drag_through(const std::vector<Vec3>& points, Held held) {
    s.send(PointerKind::Down, points.front(), held);
    for (const Vec3& point : points) s.send(PointerKind::Drag, point, held);
    s.send(PointerKind::Up, points.back(), held);
    return s.selection.ids();
  }

  std::vector<EntityId> counter_clockwise(Vec2 min, Vec2 max, Held held = {}) {
    return drag_through(rectangle_corners(min, max), held);
  }

  std::vector<EntityId> clockwise(Vec2 min, Vec2 max, Held held = {}) {
    std::vector<Vec3> corners = rectangle_corners(min, max);
    std::ranges::reverse(corners);
    return drag_through(corners, held);
  }
};

QM_TOOL_SUITE(Lasso);

TEST_P(Lasso, ClockwiseTakesWhatIsInsideAndCounterClockwiseWhatIsTouched) {
  const EntityId line = edge({0, 0, 0}, {20, 0, 0});
  const EntityId lawn = face(rectangle_corners({0, 10}, {20, 30}));
  const EntityId shed = box_group({{30, 0, 0}, {40, 10, 1}});
  for (const bool perspective : {false, true}) {
    if (perspective) s.model.camera = {.eye = {40, -80, 120}, .target = {20, 15, 0}};
    // The line ends at x 20 and is wholly inside; the shed, at x 30…40, is cut at 35 and left out.
    EXPECT_THAT(clockwise({-3, -3}, {35, 5}), ElementsAre(line));
    EXPECT_THAT(clockwise({25, -3}, {45, 15}), ElementsAre(shed));
    EXPECT_THAT(clockwise({5, 15}, {10, 20}), IsEmpty());
    EXPECT_THAT(counter_clockwise({5, 15}, {10, 20}), ElementsAre(lawn));
    EXPECT_THAT(counter_clockwise({8, -3}, {12, 3}), ElementsAre(line));
    // Ctrl adds: this loop touches only the shed, and the line stays from the stroke before.
    EXPECT_THAT(counter_clockwise({33, -3}, {36, 3}, {.ctrl = true}), ElementsAre(line, shed));
  }
  s.run("hide");
  // The loop stops at y 9, short of the lawn at 10, so the hidden line is all it could have
  // enclosed.
  EXPECT_THAT(clockwise({-3, -3}, {45, 9}), IsEmpty());
}

TEST_P(Lasso, ACurveIsTakenWholeAndToggledOnce) {
  s.run("three_point_arc",
        {{"start", local(Vec3{0, 0, 0})}, {"through", local(Vec3{10, 5, 0})}, {"end", local(Vec3{20, 0, 0})}});
  EXPECT_EQ(counter_clockwise({-1, -1}, {1, 1}).size(), 12u);
  // Shift toggles. The arc has 12 edges, so flipping the whole curve once for each of them would
  // cancel out and leave it selected.
  EXPECT_THAT(clockwise({-50, -50}, {50, 50}, {.shift = true}), IsEmpty());
  EXPECT_EQ(clockwise({-50, -50}, {50, 50}, {.shift = true}).size(), 12u);
}

TEST_P(Lasso, AClickPicksAndAStrokeWithoutAreaChangesNothing) {
  const EntityId line = edge({0, 0, 0}, {20, 0, 0});
  s.click({5, 0, 0});
  s.click({5, 9, 0}, {.ctrl = true});
  // The three points lie on one line. No key is held, so a loop with an area would have replaced
  // the selection.
  EXPECT_THAT(drag_through({{0, 9, 0}, {10, 9, 0}, {5, 9, 0}}, {}), ElementsAre(line));
  s.click({5, 9, 0});
  EXPECT_TRUE(s.selection.empty());
}

TEST(LassoCommand, AgreesWithTheEvenOddRuleOnATangledLoop) {
  std::mt19937 random(7);
  // Gives 0.00 to 99.99; a remainder of 1234 becomes 12.34. The fixed seed repeats the same loop
  // on every run.
  const auto coordinate = [&] { return static_cast<double>(random() % 10'000) / 100; };
  std::vector<Vec3> points;
  std::vector<Vec2> loop;
  for (int i = 0; i < 40; ++i) {
    loop.push_back({coordinate(), coordinate()});
    points.push_back(at_height(loop.back(), 0));
  }
  TestSession s;
  EntitySet inside;
  for (int i = 0; i < 100; ++i) {
    const Vec2 place{coordinate(), coordinate()};
    // Seen along z, an upright edge shrinks to a point, so taking it depends only on whether that
    // point is in the loop.
    const EdgeId post = s.edge(at_height(place, 0), at_height(place, 5));
    if (ring_contains(loop, place)) inside.insert(post);
  }
  EXPECT_EQ(s.run("lasso", {{"points", points}, {"direction", kUnitZ}})["selection"], Json(inside));
  EXPECT_FALSE(inside.empty());
}

TEST(LassoCommand, NothingBehindTheEyeIsTaken) {
  TestSession s;
  const EdgeId ahead = s.edge({4, 4, 0}, {6, 6, 0});
  // Carried through the eye at z 10, (4, 4, 20) would land on (6, 6, 0), inside the loop. Only a
  // check of depth keeps this edge out.
  s.edge({4, 4, 20}, {6, 6, 20});
  const Json loop = rectangle_corners({0, 0}, {10, 10});
  s.run("lasso", {{"points", loop}, {"eye", {5, 5, 10}}, {"mode", "crossing"}});
  EXPECT_THAT(s.selection.edges, ElementsAre(ahead));
}

TEST(LassoCommand, RefusesWhatGivesNoLoop) {
  TestSession s;
  // In the row with `eye` [1,1,0] the eye is the mean of the three points, which leaves no
  // direction to look in.
  expect_refusals(
      s, {{"lasso", R"({"points": [[0,0,0], [1,0,0]]})", "`points` needs at least three points"},
          {"lasso", R"({"points": [[0,0,0], [3,0,0], [0,3,0]], "mode": "Window"})", "got `Window`"},
          {"lasso", R"({"points": [[0,0,0], [3,0,0], [0,3,0]], "op": "xor"})", "unknown op `xor`"},
          {"lasso", R"({"points": [[0,0,0], [3,0,0], [0,3,0]], "eye": [0,0,1], "direction": [0,0,1]})", "not both"},
          {"lasso", R"({"points": [[0,0,0], [3,0,0], [0,3,0]], "eye": [1,1,0]})", "(a zero direction?)"},
          {"lasso", R"({"points": [[0,0,0], [3,0,0], [-900,-900,900]]})", "part of the loop is behind the eye"}});
}

}  // namespace
}  // namespace qm
