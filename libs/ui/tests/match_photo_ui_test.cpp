// The Match Photo section of the tray, and the photo with its handles in the viewport.

#include <gmock/gmock.h>

#include "base/base64.h"
#include "base/text.h"
#include "engine/cmd/match_photo/match_photo.h"
#include "engine/tool_input.h"
#include "image/encode.h"
#include "ui/panels/match_photo/match_photo_panel.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/viewport_app.h"
#include "ui/viewport/match_photo_overlay.h"

namespace qm::ui {
namespace {

using testing::HasSubstr;

// Encodes a plain image with all four channels at 140. The size is multiplied as size_t from the
// first factor on, so large dimensions don't wrap in 32 bits.
std::string png_of(std::uint32_t width, std::uint32_t height) {
  const RgbaImage image{width, height, Bytes(std::size_t{4} * width * height, 140)};
  const Bytes bytes = encode_image_png(image).value();
  return {bytes.begin(), bytes.end()};
}

// Draws the Match Photo section alone in a 320 by 900 window. photo() follows the session's edit
// pointer, which is null before a photo is loaded and again after Done, so call it only while a
// photo is being matched.
struct SectionApp : TestApp {
  SectionApp() : TestApp([](GuiApp& app, kit::Ui& ui) { match_photo_section(app, ui); }, {320, 900}) {}
  const MatchPhoto& photo() const { return app.session.match_photo_edit->photo; }
};

TEST(MatchPhotoPanel, ANewPhotoIsChosenMatchedAndKeptWithAScene) {
  SectionApp t;
  t.run("panel_match_photo", {{"on", true}});
  EXPECT_TRUE(t.has("No matched photos. Camera > Match New Photo loads a photo and matches the view to it."));
  t.click("Match New Photo…");
  EXPECT_EQ(t.app.session.match_photo_edit, nullptr);  // The dialog was cancelled.

  // Queues the path that the next file dialog returns; with nothing queued, the click above
  // counted as a cancel.
  t.file_answers = {t.folder.write("yard.png", png_of(300, 200))};
  t.click("Match New Photo…");
  ASSERT_NE(t.app.session.match_photo_edit, nullptr);
  EXPECT_EQ(t.status(), "Match Photo: drag the red and green lines along parallel edges in the photo");
  EXPECT_TRUE(t.has("yard.png"));
  EXPECT_TRUE(t.has("300 × 200 pixels"));
  t.keep_picture("match_photo_panel");
  EXPECT_TRUE(t.has("Field of view 40.0° (from the lines); eye height 3.480m"));

  t.click("Rotate axes 90°");
  EXPECT_EQ(t.photo().axes_turns, 1);
  t.click("Level horizon (one vanishing point)");
  ASSERT_TRUE(t.photo().horizon);
  t.click("Use only the red lines with the horizon");
  EXPECT_FALSE(t.photo().green);
  // The red lines and the horizon together are enough to solve the camera, so dropping the green
  // lines keeps a solution.
  EXPECT_TRUE(t.app.session.match_photo_edit->solve);

  t.click("Done");
  EXPECT_EQ(t.app.session.match_photo_edit, nullptr);
  ASSERT_EQ(t.app.session.model.scenes.list.size(), 1u);
  // The scene takes its name from the photo's file name without the extension.
  EXPECT_EQ(t.app.session.model.scenes.list[0].name, "yard");
  EXPECT_TRUE(t.has("300×200"));
  EXPECT_TRUE(t.has("Go"));
  // The view is the photo's: its display settings show.
  EXPECT_TRUE(t.has("Project Textures from Photo"));
  EXPECT_FALSE(t.widget("Project Textures from Photo").enabled);

  EXPECT_EQ(t.run("panel_match_photo", {{"on", false}}), (Json{{"on", false}}));
  EXPECT_FALSE(t.has("Go"));
  // Closing the panel removes its section but leaves the tray itself showing.
  EXPECT_TRUE(t.app.ui_state.show_tray);
}

TEST(MatchPhotoPanel, TheWindowSummaryTellsWhetherItIsOpen) {
  TestApp t({1440, 900});
  // Asks for a fresh summary on each call, so every check sees the state left by the command just
  // before it.
  const auto open = [&] { return t.call("ui.inspect")["windows"]["matchPhoto"]; };
  EXPECT_EQ(open(), false);
  t.run("panel_match_photo", {{"on", true}});
  EXPECT_EQ(open(), true);
  t.run("toggle_tray", {{"on", false}});
  EXPECT_EQ(open(), false) << "the tray that holds it is hidden";
  t.run("panel_match_photo", {{"on", true}});
  t.run("panel_match_photo", {{"on", false}});
  EXPECT_EQ(open(), false);
}

TEST(MatchPhotoPanel, ControlsSendWhatTheyShowWithoutASolvedCamera) {
  SectionApp t;
  // A null "red" removes those lines. That leaves one axis and no horizon, too little to solve,
  // and puts the section in the state this test needs.
  t.run("match_photo_new", {{"data", base64_encode(bytes_of(png_of(40, 30)))}, {"red", nullptr}});
  EXPECT_TRUE(t.has(kit::Text("place the vanishing lines of two axes (or of one axis and the horizon)").text));
  t.click("Set");
  EXPECT_EQ(t.status(), "Match Photo: solve the photo first");
  t.click("Blue axis lines (three-point perspective)");
  // The starting blue lines are two uprights at 0.3 and 0.7 of the photo's width, each running
  // from 0.3 to 0.7 of its height.
  EXPECT_TRUE(t.photo().blue == (VanishingLines{{{{{0.3, 0.3}, {0.3, 0.7}}}, {{{0.7, 0.3}, {0.7, 0.7}}}}}));
  t.run("match_photo_set_lines", {{"blue", nullptr}});
  t.click("Level horizon (one vanishing point)");
  EXPECT_EQ(t.photo().horizon, 0.5);
  t.run("match_photo_set_lines", {{"axes_turns", 3}});
  // Turns wrap at four quarter turns: 3 + 1 comes back to 0.
  t.click("Rotate axes 90°");
  EXPECT_EQ(t.photo().axes_turns, 0);
  EXPECT_FALSE(t.has("Add green lines"));
  // The add button shows only while the photo has no green lines, so they are removed first.
  t.run("match_photo_set_lines", {{"green", nullptr}});
  t.click("Add green lines");
  EXPECT_TRUE(t.photo().green);
}

TEST(MatchPhotoPanel, InANarrowTrayTheButtonsKeepTheirWholeLabels) {
  SectionApp t;
  t.run("match_photo_new", {{"data", base64_encode(bytes_of(png_of(40, 30)))}});
  // Measured at the full 320 width, to compare after the window shrinks: the button has to stay
  // inside the narrow tray without giving up any of its width.
  const double wide = t.widget("Zoom to Photo").rect.width();
  constexpr double kNarrow = 200;
  t.resize({kNarrow, 900});
  t.settle();
  for (const char* button : {"Done", "Cancel", "Zoom to Photo"}) {
    EXPECT_LE(t.widget(button).rect.max.x, kNarrow) << button;
  }
  EXPECT_EQ(t.widget("Zoom to Photo").rect.width(), wide);
}

/// A viewport in which a photo as wide as the view's proportions is being matched.
struct PhotoViewport : testing::Test {
  // The photo is 400 by 300 like the app's size, so both have 4:3 proportions. Settling runs the
  // frames that place_of relies on for the viewport rectangle.
  PhotoViewport() {
    t.run("match_photo_new", {{"data", base64_encode(bytes_of(png_of(400, 300)))}});
    t.settle();
  }
  const MatchPhotoEdit& edit() const { return *t.app.session.match_photo_edit; }
  /// Where a photo point is in the window.
  Vec2 place_of(Vec2 point) const {
    // Points are fractions of the photo, so they are scaled by its rectangle and moved to its
    // corner. With a rectangle at (10, 20) of 800 by 600, the point (0.25, 0.5) lands at (210,
    // 320). The rectangle is worked out anew on each call because the camera, and with it the
    // photo's place, can change during a drag.
    const auto state = match_photo_panel_state(t.app.session);
    const kit::Rect photo = photo_rect_in_view(t.app, *state, *t.app.viewport_rect).value();
    return photo.min + Vec2{point.x * photo.width(), point.y * photo.height()};
  }

  ViewportApp t{{400, 300}};
};

TEST_F(PhotoViewport, AnUnsolvedPhotoFillsTheHeightOfTheView) {
  MatchPhotoPanelState state = *match_photo_panel_state(t.app.session);
  // Without a solution the photo is laid out by fitting it to the view. This edits a copy of the
  // panel state, so the session keeps its own solution.
  state.photo.solution.reset();
  const kit::Rect view{{10, 20}, {810, 620}};
  const kit::Rect photo = photo_rect_in_view(t.app, state, view).value();
  EXPECT_NEAR(photo.height(), 600, 1e-9);
  // A height of 600 at 4:3 gives 600 × 400 / 300 = 800, which is also the full width of this view.
  EXPECT_NEAR(photo.width(), 800, 1e-9);
  EXPECT_NEAR(distance(photo.centre(), view.centre()), 0, 1e-9);
}

TEST_F(PhotoViewport, DraggingALineEndResolvesEachFrameAndIsOneViewAfterwards) {
  const std::size_t views = t.app.session.camera_history.entries.size();
  const std::size_t steps = t.app.session.undo.size();
  // The second end of the first red line, copied so that it stays at the starting place while the
  // drag moves the real one.
  const Vec2 end = (*edit().photo.red)[0][1];
  t.move_to(place_of(end));
  t.press();
  // Each step is an offset from the starting point, not from the step before, so the handle ends
  // 0.03 away on each axis. A frame has to run after each move for the edit and the camera to
  // follow.
  for (const double step : {0.01, 0.02, 0.03}) {
    t.move_to(place_of(end + Vec2{step, -step}));
    t.frame();
    const Vec2 now = (*edit().photo.red)[0][1];
    EXPECT_NEAR(distance(now, end + Vec2{step, -step}), 0, 1e-6);
    ASSERT_TRUE(edit().solve) << edit().solve.error();
    EXPECT_TRUE(t.app.session.model.camera == edit().solve->camera);
  }
  // The camera has changed three times by now, but the history gains nothing until the button is
  // released. The drag adds no undo step either, as the check after the release shows.
  EXPECT_EQ(t.app.session.camera_history.entries.size(), views);
  t.keep_picture("match_photo_drag");
  t.release();
  t.settle();
  EXPECT_EQ(t.app.session.undo.size(), steps);
  EXPECT_GT(t.app.session.camera_history.entries.size(), views);
  EXPECT_TRUE(t.app.session.camera_history.entries.back() == t.app.session.model.camera);
}

TEST_F(PhotoViewport, TheOrbitToolOrbitsOverAHandle) {
  ASSERT_TRUE(run_request(t.app.session, "orbit"));
  const Camera before = t.app.session.model.camera;
  const VanishingLines red = *edit().photo.red;
  // The drag starts exactly on a handle, where it would move the line end if the orbit tool
  // weren't active. With that tool the red lines must stay as they were and the camera must turn
  // instead.
  t.drag_between(place_of(red[0][1]), place_of(red[0][1]) + Vec2{30, 0});
  EXPECT_TRUE(*edit().photo.red == red);
  EXPECT_FALSE(t.app.session.model.camera == before);
}

}  // namespace
}  // namespace qm::ui
