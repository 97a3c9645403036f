/*
 * Drives the side tray and its windows in a test app and checks that commands, menus, the pointer
 * and stored state agree on which tray shows and where its panels stand. Tests change
 * `app.ui_state` directly or through commands and clicks, then read the outcome from `ui.inspect`,
 * from widget rectangles or from the state itself. Scroll tests take a position first and compare
 * it after the action, so the order of hover, wheel and measurement matters in them.
 */
#include "ui/trays/trays.h"

#include <gmock/gmock.h>

#include "base/bytes.h"
#include "image/encode.h"
#include "ui/menus/dispatch.h"
#include "ui/panels/match_photo/match_photo_panel.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/test_app.h"
#include "ui/trays/side_tray.h"
#include "ui/trays/tray_windows.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::ElementsAre;
using testing::StartsWith;

// The tray depends on `show_tray` but the windows do not, so a tray can be made or managed while
// the side tray is hidden.
void draw_trays(GuiApp& app, kit::Ui& ui) {
  if (app.ui_state.show_tray) draw_side_tray(app, ui);
  draw_tray_windows(app, ui.ctx());
}

class Trays : public testing::Test, public TestApp {
 protected:
  Trays() : TestApp(draw_trays, {1440, 900}) {}

  Json shown() { return call("ui.inspect")["tray"]; }
  const std::vector<TrayDef>& trays() const { return app.ui_state.trays; }
};

TEST_F(Trays, AreMadeRenamedAndDeleted) {
  const Json all = shown()["panels"];
  app.ui_state.show_tray = false;
  // The name is cleaned before it is stored: the outer spaces and the tab go, so " Li\tght "
  // becomes "Light". The second "fog" is dropped and the first keeps its place.
  const Json made = run("new_tray", {{"name", " Li\tght "}, {"panels", {"fog", "shadows", "fog"}}});
  EXPECT_EQ(
      made,
      (Json{{"shown", "Light"}, {"trays", {{{"name", "Light"}, {"panels", {"fog", "shadows"}}}}}, {"panels", all}}));
  // The tray was hidden above; making a new one brings it back.
  EXPECT_TRUE(app.ui_state.show_tray);

  // A tray may be renamed to the name it already has; this does not count as a duplicate.
  run("tray_update", {{"name", "Light"}, {"rename", "Light"}});
  // Names are cut to 60 characters, so the 80 letters asked for leave 60, and the later commands
  // must use the short form to find the tray.
  run("tray_update", {{"name", "Light"}, {"rename", std::string(80, 'a')}});
  EXPECT_EQ(shown(), (Json{{"shown", std::string(60, 'a')}, {"panels", {"fog", "shadows"}}}));

  // The Default Tray is found whatever the case of its name, and still holds the full panel list
  // taken at the start.
  run("tray_show", {{"name", "DEFAULT TRAY"}});
  EXPECT_EQ(shown()["panels"], all);
  run("tray_show", {{"name", std::string(60, 'a')}});
  // Deleting the tray that is showing gives null for `shown` in the result, while the view falls
  // back to the Default Tray.
  EXPECT_EQ(run("tray_delete", {{"name", std::string(60, 'a')}})["shown"], nullptr);
  EXPECT_EQ(shown()["shown"], "Default Tray");
}

TEST_F(Trays, ARefusedCommandChangesNothing) {
  // Takes up every place with trays called "0", "1" and so on, which gives the cases below a "7"
  // and an "8" to collide with. As the list is full, the cases also fix the order of checks: a
  // duplicate name and a bad `panels` value are reported ahead of the limit.
  for (std::size_t i = 0; i < kMaxTrays; ++i) run_command(app, "new_tray", {{"name", std::to_string(i)}});
  const UiState before = app.ui_state;
  const std::tuple<const char*, Json, const char*> cases[]{
      {"new_tray", {{"name", " \n"}}, "Give the tray a name"},
      {"new_tray", {{"name", "default TRAY"}}, "That name belongs to the Default Tray"},
      {"new_tray", {{"name", "7"}}, "There is already a tray called 7"},
      {"new_tray", {{"name", "More"}}, "at most 32 trays"},
      {"new_tray", {{"name", "More"}, {"panels", nullptr}}, "`panels` must be an array of panel ids"},
      {"tray_update", {{"name", "7"}, {"rename", "New"}, {"panels", {"Fog"}}}, "unknown panel `Fog` (one of "},
      {"tray_update", {{"name", "7"}, {"rename", "8"}, {"panels", {"fog"}}}, "There is already a tray called 8"},
      {"tray_update", {{"name", "None"}}, "There is no tray called None"},
      {"tray_show", {{"name", "None"}}, "There is no tray called None"},
      {"tray_delete", {{"name", "None"}}, "There is no tray called None"},
  };
  for (const auto& [command, params, text] : cases) {
    EXPECT_THAT(error(command, params), StartsWith(text));
    // The whole state is compared, so an update has to be checked in full before any of it is
    // applied. With "7" renamed to "New" and the panel "Fog", the rename alone would be fine, yet
    // it must not stay behind when the panel is refused.
    EXPECT_EQ(app.ui_state, before) << command << params;
  }
}

TEST_F(Trays, WhatIsStoredAndUnknownIsSkipped) {
  // Written straight into the state, past the checks of the commands. Drawing skips the unknown
  // "bogus" but keeps the repeated "fog", unlike `new_tray`, which stores a panel once.
  app.ui_state.trays = {{"Old", {"fog", "bogus", "fog", "scenes"}}};
  app.ui_state.active_tray = "Old";
  EXPECT_THAT(shown()["panels"], ElementsAre("fog", "fog", "scenes"));
  // An active name that matches no tray falls back to the Default Tray.
  app.ui_state.active_tray = "Gone";
  EXPECT_EQ(shown()["shown"], "Default Tray");
}

TEST_F(Trays, TheWindowMakesOneInTheOrderChosen) {
  run("new_tray", {{"name", "Taken"}});
  choose_action("new_tray");
  // Nothing has been typed yet, and the window does not offer to create a tray without a name.
  EXPECT_FALSE(widget("Create").enabled);
  fill("Name", "Taken");
  click({WidgetKind::Checkbox, "Fog"});
  click({WidgetKind::Checkbox, "Scenes"});
  // The boxes were ticked as Fog, then Scenes; this puts Scenes first, and the stored order below
  // is scenes, fog.
  click("Move up");
  click("Create");
  EXPECT_TRUE(has("There is already a tray called Taken"));
  keep_picture("new-tray");

  // The refused attempt left the window open with its choices, so only the name is filled in again
  // before the second Create.
  fill("Name", "Views");
  click("Create");
  EXPECT_EQ(trays().back(), (TrayDef{"Views", {"scenes", "fog"}}));
  EXPECT_FALSE(has("Create"));
  // The new tray is showing already, and its panels stand from top to bottom in the chosen order.
  EXPECT_LT(widget("Scenes").rect.min.y, widget("Fog").rect.min.y);

  // "Taken" was made without panels, so switching to it takes the Fog header away.
  choose("tray_switch", "Taken");
  EXPECT_FALSE(has("Fog"));
}

TEST_F(Trays, AnEditSurvivesOpeningTheNewTrayWindow) {
  run("new_tray", {{"name", "Light"}, {"panels", {"fog"}}});
  choose_action("manage_trays");
  click({WidgetKind::Button, "Edit"});
  fill("Name", "Sun");
  click({WidgetKind::Checkbox, "Shadows"});
  // Opened while the edit is still unsaved. The Save below must then store both the new name and
  // the added panel, and must add no second tray.
  click("New Tray…");
  keep_picture("manage-trays");
  click("Save");
  EXPECT_THAT(trays(), ElementsAre(TrayDef{"Sun", {"fog", "shadows"}}));
  EXPECT_FALSE(has("Save"));

  // That was the only tray made here, so the choice goes back to the Default Tray.
  click({WidgetKind::Button, "Delete"});
  EXPECT_EQ(widget({WidgetKind::RadioButton, "Default Tray"}).selected, true);
}

TEST_F(Trays, HeadersFoldPanelsAndTheEdgeResizesWithinLimits) {
  run("new_tray", {{"name", "Light"}, {"panels", {"fog"}}});
  click({WidgetKind::CollapsingHeader, "Fog"});
  // A click on the header sets the panel's flag in the state, so the panel counts as open outside
  // the tray too.
  EXPECT_TRUE(app.ui_state.panel_fog);
  // The app is 1440 wide. Pulling the left edge to x = 100 asks for far more than the widest tray
  // and stops at 520; pulling it to 1430 asks for almost nothing and stops at 200.
  for (const auto& [to, width] : {std::pair{100.0, 520.0}, {1430.0, 200.0}}) {
    // The rectangle is read again on each pass because the previous drag moved the edge. The grab
    // point lies one unit inside it.
    drag_between(tray_rect(app)->at(kit::kLeftCentre) + Vec2{1, 0}, {to, 450});
    EXPECT_EQ(tray_rect(app)->width(), width);
  }
}

TEST_F(Trays, PanelsStayPutWhenOpenedByTheirHeadersAndTheWheelCrossesThemInAFewNotches) {
  const WidgetQuery shadows{WidgetKind::CollapsingHeader, "Shadows"};
  hover(shadows);
  // Taken after the hover and before the click, so that only movement caused by opening the panel
  // is compared.
  const double top = widget(shadows).rect.min.y;
  click(shadows);
  EXPECT_TRUE(app.ui_state.panel_shadows);
  // The panels above may wrap their lines anew once a scroll bar appears, but the tray does not scroll.
  EXPECT_GE(widget(shadows).rect.min.y, top) << "the tray did not scroll to the panel";

  const double before = widget(shadows).rect.min.y;
  wheel(-1);
  // One notch has to move the header up by at least 0.25 * 800 = 200 units.
  EXPECT_GE(before - widget(shadows).rect.min.y, 0.25 * 800);
}

TEST_F(Trays, ChoosingAPanelOfTheHiddenTrayShowsIt) {
  app.ui_state.panel_fog = true;
  app.ui_state.show_tray = false;
  // An open panel in a hidden tray is not checked in the menu. Choosing it therefore shows the
  // tray with the panel still open, where flipping `panel_fog` alone would close it.
  EXPECT_EQ(menu_item_checked(app, "panel_fog"), false);
  run_menu_command(app, "panel_fog");
  EXPECT_EQ(menu_item_checked(app, "panel_fog"), true);
}

TEST_F(Trays, TheMatchPhotoSectionBelowEveryPanelComesIntoSightWhenOpenedElsewhere) {
  // `match_photo_new` takes a path, so a real PNG is written: 300 by 200 pixels of four bytes,
  // every byte 140.
  const std::string photo = folder.write(
      "yard.png", std::string(text_of(encode_image_png(RgbaImage{300, 200, Bytes(300 * 200 * 4, 140)}).value())));
  const std::pair<const char*, Json> openers[]{{"panel_match_photo", {{"on", true}}},
                                               {"match_photo_new", {{"path", photo}}}};
  for (const auto& [command, params] : openers) {
    SCOPED_TRACE(command);
    // These open panels make the tray's content long enough to push Match Photo below its lower
    // edge.
    for (const char* panel : {"panel_materials", "panel_components", "panel_styles", "panel_plants"}) {
      run(panel, {{"on", true}});
    }
    // The pointer has to be over the tray for the wheel to reach it; the large positive turn then
    // goes back to the top.
    hover({WidgetKind::CollapsingHeader, "Entity Info"});
    wheel(100);
    const kit::Rect tray = tray_rect(app).value();
    ASSERT_GT(widget({WidgetKind::CollapsingHeader, "Match Photo"}).rect.min.y, tray.max.y) << "it starts out of sight";

    run(command, params);
    ASSERT_TRUE(match_photo_section_open(app));
    const kit::Rect header = widget({WidgetKind::CollapsingHeader, "Match Photo"}).rect;
    EXPECT_GE(header.min.y, tray.min.y);
    EXPECT_LE(header.max.y, tray.max.y);
    // Closes the section again, so that the second command also has to open it.
    run("panel_match_photo", {{"on", false}});
  }
}

TEST_F(Trays, APanelOpenedByACommandScrollsIntoSightOnlyWhenItsHeaderIsNotInTheUpperHalf) {
  app.ui_state.show_tray = app.ui_state.panel_entity_info = true;
  app.ui_state.panel_garden_setup = false;
  run_menu_command(app, "new_garden");
  // Gives any scrolling that the command set off time to show before positions are read.
  for (int i = 0; i < 3; ++i) frame();
  const kit::Rect tray = tray_rect(app).value();
  const kit::Rect info = widget({WidgetKind::CollapsingHeader, "Entity Info"}).rect;
  EXPECT_GE(info.min.y, tray.min.y) << "Entity Info, which a new garden needs next, stays in sight";
  // The header already lies above the tray's centre, so scrolling to it would only push Entity
  // Info out of sight.
  EXPECT_LE(widget({WidgetKind::CollapsingHeader, "Garden Setup"}).rect.max.y, tray.centre().y);

  // Lower down, the panel comes up into sight.
  for (const char* panel : {"panel_materials", "panel_components", "panel_styles", "panel_plants"}) {
    run(panel, {{"on", true}});
  }
  hover({WidgetKind::CollapsingHeader, "Entity Info"});
  wheel(100);
  const WidgetQuery soften{WidgetKind::CollapsingHeader, "Soften Edges"};
  ASSERT_GT(widget(soften).rect.min.y, tray.max.y) << "it starts out of sight";
  run("panel_soften_edges", {{"on", true}});
  EXPECT_GE(widget(soften).rect.min.y, tray.min.y);
  EXPECT_LE(widget(soften).rect.max.y, tray.max.y);
}

TEST_F(Trays, WhatTheUserReadsStaysInPlaceWhileAPanelAboveItGrowsOrShrinks) {
  const Json face = run("rectangle", {{"corner", {0, 0, 0}}, {"size", {100, 50}}})["face"];
  const Json group = run("make_group", {{"ids", {face}}})["instance"];
  // Clears the selection, so that Entity Info begins without the rows of the group.
  run("select", {{"ids", Json::array()}});
  app.ui_state.panel_entity_info = true;
  for (const char* panel : {"panel_garden_setup", "panel_materials", "panel_components", "panel_styles"}) {
    run(panel, {{"on", true}});
  }
  hover({WidgetKind::CollapsingHeader, "Entity Info"});
  wheel(-1);
  const kit::Rect tray = tray_rect(app).value();
  // Garden Setup's header must have left through the top, which leaves Entity Info above the
  // visible part. Its change of height can then be made up for by scrolling.
  ASSERT_LT(widget({WidgetKind::CollapsingHeader, "Garden Setup"}).rect.min.y, tray.min.y) << "read from within it";
  const double materials = widget({WidgetKind::CollapsingHeader, "Materials"}).rect.min.y;

  // A selected group gives Entity Info rows of its own, and they go when nothing is selected.
  for (const Json& ids : {Json::array({group}), Json::array()}) {
    run("select", {{"ids", ids}});
    EXPECT_NEAR(widget({WidgetKind::CollapsingHeader, "Materials"}).rect.min.y, materials, 0.5) << ids;
  }
  // Where the tray shows its first panel, that panel pushes the others down as it grows.
  wheel(20);
  const double below = widget({WidgetKind::CollapsingHeader, "Garden Setup"}).rect.min.y;
  run("select", {{"ids", {group}}});
  EXPECT_GT(widget({WidgetKind::CollapsingHeader, "Garden Setup"}).rect.min.y, below + 50);
}

}  // namespace
}  // namespace qm::ui
