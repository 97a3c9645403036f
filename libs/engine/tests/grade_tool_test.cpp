/*
 * Drives the terrain grading tool by clicks, keys and typed values. The tool works in two phases:
 * corners are collected while typed text sets the batter, and once the ring is closed, typed text
 * or a click sets the pad's height and grades. A finished grading is one undo step, after which
 * the tool is back in the first phase. The tests read the outcome from the status line, the value
 * box and the undo stack.
 */
#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/tests/tool_test.h"
#include "engine/tools/feedback.h"
#include "json/json.h"
#include "model/core/model.h"

namespace qm {
namespace {

using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

struct GradeTool : ToolTest {
  // Leaves the ring open after four corners. The caller closes it, either with Enter or by
  // clicking the first corner again.
  void outline() {
    s.click({100, 100, 0});
    s.click({200, 100, 0});
    s.click({200, 200, 0});
    s.click({100, 200, 0});
  }

  /// Clicks the outline, closes it and clicks inside it from straight above, so the pad stays at the corners' height.
  ToolView grade_from_above() {
    s.start("garden_grade");
    outline();
    s.click({100, 100, 0});
    return s.click({150, 150, 0});
  }
};
QM_TOOL_SUITE(GradeTool);

TEST_P(GradeTool, ATypedOffsetAndSlopeGradesATerraceInOneStep) {
  flat_terrain();
  const ToolView start = s.start("garden_grade");
  EXPECT_THAT(start.status, StartsWith("Click the corners of the pad on the terrain;"));
  EXPECT_EQ(start.vcb_label, "Batter");
  EXPECT_EQ(start.vcb_value, "1:2");
  // Before the ring is closed, typed text is the batter. The same box takes the height, with an
  // optional slope after a comma, in the next phase.
  s.type("1:1.5");
  s.click({100, 100, 0});
  s.click({200, 100, 0});
  // Two points are too few to close, but Enter doesn't discard them: the next two clicks complete
  // the same outline.
  EXPECT_THAT(s.press("Enter").status, EndsWith("(click at least three points)"));
  s.click({200, 200, 0});
  s.click({100, 200, 0});
  const ToolView height = s.press("Enter");
  EXPECT_THAT(height.status, StartsWith("Move up or down to set the pad's height and click;"));
  EXPECT_EQ(height.vcb_label, "Height");
  EXPECT_EQ(s.type_error("0.3m,abc"), "type the slope in percent, like 2%");
  EXPECT_EQ(s.type_error("0.3m,"), "type the slope in percent, like 2%");
  EXPECT_EQ(s.type_error("0.3m,1000.5"), "the slope must be between -1000 % and 1000 %");
  // Refused entries neither grade the terrain nor leave the height phase, so the valid entry below
  // still applies to this outline.
  EXPECT_TRUE(s.undo.empty());

  const ToolView done = s.type("0.3m,2%");
  ASSERT_EQ(s.undo.size(), 1);
  EXPECT_EQ(last_step(), "Grade Terrain");
  EXPECT_THAT(done.status, ContainsRegex(R"(\(cut [0-9]+\.[0-9][0-9] m³, fill [0-9]+\.[0-9][0-9] m³\)$)"));
  EXPECT_THAT(done.status, StartsWith("Click the corners of the pad"));
  // The typed batter outlives the grading and is offered for the next pad, where a fresh start
  // showed 1:2.
  EXPECT_EQ(done.vcb_value, "1:1.5");
  EXPECT_THAT(done.status, Not(HasSubstr("fill 0.00")));
}

TEST_P(GradeTool, AClickInTheHeightPhaseGradesAtThePointersHeight) {
  flat_terrain();
  // Straight down the pointer's ray leaves the pad where the outline was clicked: on the ground.
  const ToolView done = grade_from_above();
  ASSERT_EQ(s.undo.size(), 1);
  EXPECT_THAT(done.status, HasSubstr("(cut 0.00 m³, fill 0.00 m³)"));
}

TEST_P(GradeTool, ACornerUnderATreeCrownIsTakenOnTheGround) {
  flat_terrain();
  // An 8 m lime stands on the first corner: from above, its crown hides the ground there.
  s.run("place_plant", {{"species", "tilia-cordata"}, {"position", local(Vec3{100, 100, 0})}, {"height", "8m"}});
  // Planting the tree is a step of its own. It is cleared so that the count below covers the
  // grading alone.
  s.undo.clear();
  const ToolView done = grade_from_above();
  ASSERT_EQ(s.undo.size(), 1);
  EXPECT_THAT(done.status, HasSubstr("(cut 0.00 m³, fill 0.00 m³)"));
}

TEST_P(GradeTool, BadEntriesAndKeysChangeNothing) {
  flat_terrain();
  s.start("garden_grade");
  // 1:0.04 and 1:1001 fall just outside the accepted range, whose upper end, 1:1000, is taken
  // below.
  for (const std::string_view bad : {"1:0.04", "0:1", "-1:2", "1:1001", "steep"}) {
    EXPECT_EQ(s.type_error(bad), "type the batter, like 1:2") << bad;
  }
  EXPECT_EQ(s.type("1:1000").vcb_value, "1:1000");
  EXPECT_THAT(s.press("Backspace").status, EndsWith("Type the batter (1:2)."));
  s.click({100, 100, 0});
  // Corners at x = 500 lie off the terrain. The clicks are accepted all the same, and the refusal
  // comes when the height is typed and the grading is tried.
  s.click({500, 100, 0});
  s.click({500, 200, 0});
  s.click({100, 100, 0});
  const ToolView failed = s.type("1m");
  EXPECT_THAT(failed.status, EndsWith("(not allowed: the outline must lie over the terrain)"));
  EXPECT_TRUE(s.undo.empty());
}

}  // namespace
}  // namespace qm
