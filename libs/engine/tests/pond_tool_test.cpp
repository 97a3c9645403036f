/*
 * Drives the pond tool with clicks, keys and typed values, and checks the status line, the depth
 * box and the undo stack as it goes. Corners only gather in the tool; the model gets its single
 * undo step when the outline is closed, by Enter in one test and by a click on the first corner in
 * the other.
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
using testing::StartsWith;

struct PondTool : ToolTest {};
QM_TOOL_SUITE(PondTool);

TEST_P(PondTool, ClicksAndEnterDigAPondInOneStep) {
  flat_terrain();
  const ToolView start = s.start("pond");
  EXPECT_THAT(start.status, StartsWith("Pond (natural): click the corners of the outline;"));
  EXPECT_EQ(start.vcb_label, "Depth");
  // Model lengths are in inches: 31.496 / 39.37 = 0.8 m, the depth offered for a natural pond.
  EXPECT_EQ(start.vcb_value, format_model_length(s, 31.496062992125985));
  s.click({100, 100, 0});
  s.click({250, 100, 0});
  // Two corners enclose nothing, so Enter is refused, but the corners stay and the next two clicks
  // go on from them.
  EXPECT_THAT(s.press("Enter").status, EndsWith("(click at least three points)"));
  s.click({250, 250, 0});
  s.click({100, 250, 0});
  EXPECT_TRUE(s.undo.empty());
  const ToolView done = s.press("Enter");
  ASSERT_EQ(s.undo.size(), 1);
  EXPECT_EQ(last_step(), "Pond");
  EXPECT_THAT(done.status, ContainsRegex(R"(\(cut [0-9]+\.[0-9][0-9] m³, water [0-9]+ l\)$)"));
  EXPECT_THAT(done.status, testing::Not(testing::HasSubstr("water 0 l")));
}

TEST_P(PondTool, TypedKindsAndDepthsAreKeptForTheNextPond) {
  flat_terrain();
  s.start("pond");
  const ToolView formal = s.type("Pool");
  EXPECT_THAT(formal.status, StartsWith("Pond (formal):"));
  // Changing the kind changes the depth offered as well: 47.244 / 39.37 = 1.2 m.
  EXPECT_EQ(formal.vcb_value, format_model_length(s, 47.24409448818898));
  EXPECT_EQ(s.type_error("0"), "the depth must be positive");
  EXPECT_EQ(s.type_error("-1m"), "the depth must be positive");
  EXPECT_EQ(s.type("1m").vcb_value, format_model_length(s, 39.37007874015748));
  EXPECT_THAT(s.press("Backspace").status, EndsWith("natural / formal."));
  s.click({100, 100, 0});
  s.click({250, 100, 0});
  // The double click lands on the second corner again, so there are still just two different
  // corners and nothing is built.
  s.double_click({250, 100, 0});
  EXPECT_TRUE(s.undo.empty());
  s.click({250, 250, 0});
  s.click({100, 100, 0});
  ASSERT_EQ(s.undo.size(), 1);
  EXPECT_EQ(last_step(), "Pond");
  EXPECT_THAT(s.start("pool").status, StartsWith("Pool (formal):"));
}

}  // namespace
}  // namespace qm
