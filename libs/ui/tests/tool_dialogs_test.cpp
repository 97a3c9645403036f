#include "ui/dialogs/tool_dialogs.h"

#include "engine/tool_input.h"
#include "model/core/walk.h"
#include "model/tests/fixtures/shapes.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

using testing::ElementsAre;

class ToolDialog : public PanelTest {
 protected:
  ToolDialog() : PanelTest("entity_info", {900, 600}) {}

  void click_view(Vec2 from_centre) { click_at(app.viewport_rect.value().centre() + from_centre); }
  std::string first_label() { return run("annotations").at(0).at("text"); }
};

TEST_F(ToolDialog, Text3dKeepsItsFormUntilTheOptionsAreAccepted) {
  choose_action("text3d");
  type("Rose");
  fill("Height", "-1");
  click("Place");
  EXPECT_THAT(status(), testing::HasSubstr("`height` must be a positive length"));
  choose_action("text3d");
  EXPECT_TRUE(text_dialog_open(app));
  keep_picture("text3d");

  fill("Height", "2ft");
  click("Filled");
  EXPECT_FALSE(widget("Depth").enabled);
  click("Place");
  EXPECT_EQ(app.session.text3d_options, (Text3dOptions{"Rose", 24, 0, false}));
  EXPECT_EQ(active_tool_id(app.session), "text3d");
  EXPECT_FALSE(text_dialog_open(app));
}

}  // namespace
}  // namespace qm::ui
