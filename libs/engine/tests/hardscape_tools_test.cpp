#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/tests/tool_test.h"
#include "engine/tools/feedback.h"
#include "json/json.h"
#include "model/core/model.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

struct HardscapeTools : ToolTest {};
QM_TOOL_SUITE(HardscapeTools);

TEST_P(HardscapeTools, AnOutlineOfClicksLaysAnArea) {
  flat_terrain();
  EXPECT_THAT(s.start("garden_patio").status, StartsWith("Patio: click the corners of the outline;"));
  s.type("kerb");
  s.type("0");
  s.click({100, 100, 0});
  EXPECT_THAT(s.press("Enter").status, HasSubstr("(click at least 3 points)"));
  s.click({200, 100, 0});
  EXPECT_EQ(s.hover({200, 150, 0}).tooltip, "Length " + format_model_length(s, 150));
  s.click({200, 150, 0});
  s.press("Backspace");
  s.click({200, 200, 0});
  s.click({100, 200, 0});
  const ToolView done = s.click({100, 100, 0});
  EXPECT_EQ(s.undo.size(), 1);
  EXPECT_EQ(last_step(), "Patio");
  // Measured in the open context, as the command measures.
  const double side = length(local(Vec3{100, 0, 0}) - local(Vec3{0, 0, 0}));
  const double square_metres = side * side / 1550.0031000062002;
  EXPECT_THAT(done.status, HasSubstr(fmt::format("({:.2f} m²)", square_metres)));
  EXPECT_EQ(s.type_error("-5cm"), "the thickness must not be negative");
}

}  // namespace
}  // namespace qm
