/*
 * Exercises the dialogs that tools open: the 3D text form, the text editor and the yes-or-no
 * question. Each test starts a command, fills in or answers the dialog with clicks and keys, and
 * then looks at the session, the model or the undo steps. What matters throughout is the
 * difference between accepting, which changes something, and Escape, which must not.
 */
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

  // The offset is counted from the middle of the viewport, so the clicks do not depend on the
  // panels around it.
  void click_view(Vec2 from_centre) { click_at(app.viewport_rect.value().centre() + from_centre); }
  std::string first_label() { return run("annotations").at(0).at("text"); }
};

TEST_F(ToolDialog, Text3dKeepsItsFormUntilTheOptionsAreAccepted) {
  choose_action("text3d");
  type("Rose");
  fill("Height", "-1");
  click("Place");
  // A refused form changes no option; after the command is chosen again the dialog is there to be
  // corrected.
  EXPECT_EQ(status(), "3D Text: height must be a positive length");
  choose_action("text3d");
  EXPECT_TRUE(text_dialog_open(app));
  keep_picture("text3d");

  fill("Height", "2ft");
  click("Filled");
  EXPECT_FALSE(widget("Depth").enabled);
  click("Place");
  // "2ft" is stored as 24, so lengths are kept in inches. Unfilled text has no depth, which is why
  // its field is disabled.
  EXPECT_EQ(app.session.text3d_options, (Text3dOptions{"Rose", 24, 0, false}));
  EXPECT_EQ(active_tool_id(app.session), "text3d");
  EXPECT_FALSE(text_dialog_open(app));
}

TEST_F(ToolDialog, EditTextTakesSeveralLinesAndEscapeDropsThem) {
  call("tool.start", {{"command", "text"}});
  click_view({-200, -200});
  type("Shady");
  // Enter starts a new line in this field, so only OK accepts the text.
  key(kit::Key::Enter);
  type("corner");
  keep_picture("edit_text");
  click("OK");
  EXPECT_EQ(first_label(), "Shady\ncorner");

  // Five units from the first click is near enough to hit the existing label, so its text is
  // opened for editing instead of a second label being made.
  click_view({-195, -195});
  EXPECT_EQ(widget({kit::WidgetKind::TextField, "Text"}).value, "Shady\ncorner");
  type("Sunny");
  key(kit::Key::Escape);
  EXPECT_FALSE(text_dialog_open(app));
  // Placing the label and accepting its text are the two steps; the abandoned "Sunny" adds none.
  EXPECT_THAT(steps(), ElementsAre("Text", "Edit Text"));
}

TEST_F(ToolDialog, AQuestionRunsItsCommandOnYesAlone) {
  Model document;
  add_box(document.root, {0, 0, 0}, {10, 10, 10});
  open(document);
  call("tool.start", {{"command", "tape_measure"}});
  click_view({-100, 100});
  click_view({100, 100});
  // Typing a length after measuring raises the question. The ASSERT leaves just this lambda when
  // it fails, not the test around it.
  const auto ask = [&] {
    type("50");
    key(kit::Key::Enter);
    ASSERT_TRUE(has("Yes"));
  };

  ask();
  keep_picture("tool_question");
  key(kit::Key::Escape);
  EXPECT_FALSE(has("Yes"));
  EXPECT_EQ(model_bounds(model()).max.x, 10);
  // The measurement outlives a refusal, so the same length can be typed again. Enter then answers
  // Yes, and the whole change is one step.
  ask();
  key(kit::Key::Enter);
  EXPECT_GT(model_bounds(model()).max.x, 10);
  EXPECT_EQ(steps().size(), 1);
}

}  // namespace
}  // namespace qm::ui
