/*
 * Drives the area and path tools as a user would, with clicks, typed values and keys, and reads
 * the status, tooltip and value box after each. Points gather until Enter or a click on the first
 * corner finishes the shape, which then becomes a single undo step. A refusal shows up in the
 * status and records nothing.
 */
#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/tests/tool_test.h"
#include "engine/tools/feedback.h"
#include "json/json.h"
#include "model/core/model.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct HardscapeTools : ToolTest {};
QM_TOOL_SUITE(HardscapeTools);

TEST_P(HardscapeTools, AnOutlineOfClicksLaysAnArea) {
  flat_terrain();
  EXPECT_THAT(s.start("garden_patio").status, StartsWith("Patio: click the corners of the outline;"));
  // Typed input sets options before the first click: a word chooses the edging, a number the
  // thickness, where 0 is allowed.
  s.type("kerb");
  s.type("0");
  s.click({100, 100, 0});
  EXPECT_THAT(s.press("Enter").status, HasSubstr("(click at least 3 points)"));
  s.click({200, 100, 0});
  // The length is that of the whole outline up to the cursor: 100 along the first side plus 50 to
  // the hover point.
  EXPECT_EQ(s.hover({200, 150, 0}).tooltip, "Length " + format_model_length(s, 150));
  s.click({200, 150, 0});
  // Takes back only the corner at (200, 150), so the outline ends up as a square of 100 by 100.
  s.press("Backspace");
  s.click({200, 200, 0});
  s.click({100, 200, 0});
  // Clicking the first corner again closes the outline and builds the area without Enter.
  const ToolView done = s.click({100, 100, 0});
  EXPECT_EQ(s.undo.size(), 1);
  EXPECT_EQ(last_step(), "Patio");
  // Measured in the open context, as the command measures.
  const double side = length(local(Vec3{100, 0, 0}) - local(Vec3{0, 0, 0}));
  const double square_metres = side * side / 1550.0031000062002;
  EXPECT_THAT(done.status, HasSubstr(fmt::format("({:.2f} m²)", square_metres)));
  EXPECT_EQ(s.type_error("-5cm"), "the thickness must not be negative");
}

TEST_P(HardscapeTools, APathOfClicksBuildsStepsARampOrAWall) {
  flat_terrain();
  EXPECT_THAT(s.start("garden_steps").status, StartsWith("Steps: click the points of the path up or down the slope;"));
  EXPECT_EQ(s.type_error("0"), "the width must be positive");
  s.click({100, 100, 0});
  // A double click on the only point neither finishes the path nor adds a second point, as the
  // next Enter shows.
  EXPECT_THAT(s.double_click({100, 100, 0}).status, Not(HasSubstr("(")));
  EXPECT_THAT(s.press("Enter").status, HasSubstr("(click at least 2 points)"));
  s.click({300, 100, 0});
  // The ground is level: the command's refusal is shown, and nothing is built.
  EXPECT_THAT(s.press("Enter").status, HasSubstr("less than 3 cm along the path"));
  EXPECT_EQ(s.undo.size(), 0);

  EXPECT_EQ(s.start("garden_ramp").vcb_label, "Width");
  s.type("1m");
  s.click({100, 50, 0});
  s.click({300, 50, 0});
  // Unlike steps, a ramp may be laid on level ground.
  EXPECT_THAT(s.press("Enter").status, HasSubstr("(slope 0.0 %)"));
  EXPECT_EQ(last_step(), "Ramp");

  const ToolView wall = s.start("garden_retaining_wall");
  EXPECT_EQ(wall.vcb_label, "Thickness");
  // The preset thickness is 0.2 m.
  EXPECT_EQ(wall.vcb_value, format_model_length(s, 7.874015748031496));
  EXPECT_EQ(s.type_error("0"), "the width must be positive");
  s.click({100, 150, 0});
  s.click({300, 150, 0});
  EXPECT_THAT(s.press("Enter").status, HasSubstr(" m²)"));
  EXPECT_EQ(last_step(), "Retaining Wall");
  // Only the ramp and the wall were recorded; the refused steps left nothing.
  EXPECT_EQ(s.undo.size(), 2);
}

}  // namespace
}  // namespace qm
