/*
 * Drives the scenes panel and the scene tabs with simulated clicks, keys and commands, then checks
 * the model they changed. The first tests show one panel through `PanelApp`; the rest share the
 * `SceneWindow` fixture, which starts with two scenes. What the model does not hold, such as an
 * open warning, a dialog or tab positions, is read from the JSON of `ui.inspect`. Several tests
 * depend on which scene is selected when an action starts, so the order of their clicks matters.
 */
#include <gmock/gmock.h>

#include "ui/menus/dispatch.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/panel_app.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::ElementsAre;

std::vector<std::string> scene_names(const GuiApp& app) {
  std::vector<std::string> names;
  for (const Scene& scene : app.session.model.scenes.list) names.push_back(scene.name);
  return names;
}

TEST(ScenesPanel, AddsOrdersEditsAndDeletesScenes) {
  PanelApp t("scenes");
  const Scenes& scenes = t.model().scenes;
  t.settle();
  // The model has no scene yet, so the buttons that need one are off.
  for (const char* button : {"Update…", "Delete", "Up", "Down", "Play"}) EXPECT_FALSE(t.widget(button).enabled);
  t.click("Add");
  t.click("Add");
  // Add selects the new scene, which stands last, so Down has nowhere to go while Up moves "Scene
  // 2" to the front.
  EXPECT_FALSE(t.widget("Down").enabled);
  t.click("Up");
  EXPECT_THAT(scene_names(t.app), ElementsAre("Scene 2", "Scene 1"));

  // Each text and each box makes one step, however many letters are typed: name, description,
  // style box, animation box, so 4. Clicking the first box also ends the typing in the
  // description.
  const auto edit = [&] {
    t.fill("Name", "The long border behind the old orchard wall, in late September");
    t.key(kit::Key::Tab);
    t.type("From the gate");
    t.click("Style and Fog");
    t.click("Include in animation");
  };
  EXPECT_EQ(t.steps_of(edit), 4u);
  // A scene left out of the animation is shown with its name in parentheses.
  EXPECT_TRUE(t.has("(" + scenes.list[0].name + ")"));
  EXPECT_EQ(scenes.list[0].description, "From the gate");
  EXPECT_EQ(scenes.list[0].properties, SceneProperties{.style_and_fog = false});
  EXPECT_THAT(t.overflowing_widgets("scenes"), testing::IsEmpty());

  // The click that leaves the field also goes to another scene.
  t.fill("Name", "Gate");
  t.click("Scene 1");
  // The typed name must be stored for the scene it was typed in before the selection moves.
  // Otherwise "Gate" would be lost or would rename "Scene 1".
  EXPECT_THAT(scene_names(t.app), ElementsAre("Gate", "Scene 1"));
  t.click("Delete");
  EXPECT_THAT(scene_names(t.app), ElementsAre("Gate"));
}

TEST(ScenesPanel, TextsBeingTypedNeverReachAnotherScene) {
  PanelApp t("scenes");
  t.run("add_scene", {{"name", "Second"}});
  // Index 0 puts "First" ahead of "Second", and being added last it is the selected scene that the
  // delete below removes.
  t.run("add_scene", {{"name", "First"}, {"index", 0}});
  t.fill("Description", "Meant for the first");
  t.run("delete_scene");
  // The unfinished description belonged to the deleted scene, so it is dropped: no step is made
  // and the field of "Second" stays empty.
  EXPECT_EQ(t.steps_of([&] { t.click("Second"); }), 0u);
  EXPECT_EQ(t.widget("Description").value, "");
  t.run("undo");
  t.click("First");
  EXPECT_EQ(t.widget("Name").value, "First");
}

/// The whole window, with the scenes "Front" and "Back" in the default style; "Back" is selected.
struct SceneWindow : testing::Test, TestApp {
  SceneWindow() : TestApp({900, 600}) {
    app.ui_state.show_tray = false;
    run("add_scene", {{"name", "Front"}});
    // Moving the eye between the two adds makes the cameras differ: "Front" keeps a z that is 100
    // lower than that of "Back". The glide test needs this distance.
    app.session.model.camera.eye.z += 100;
    run("add_scene", {{"name", "Back"}});
  }

  Json inspected(const char* member) { return call("ui.inspect")["scenes"][member]; }
  void change_style() { run("style_set", {{"style", {{"faces", {{"xray", true}}}}}}); }
  // The entry is looked up as a menu item, so a button or tab with the same text is not hit
  // instead.
  void choose_in_menu_of(const char* tab, const char* entry) {
    click(tab, kit::Button::Secondary);
    click({WidgetKind::MenuItem, entry});
  }

  // `scenes` is initialised from `model`, so the two must stay in this order. Tests go on reading
  // both after `replace_document`, which relies on the session keeping its model at the same
  // place.
  const Model& model = app.session.model;
  const Scenes& scenes = model.scenes;
};

TEST_F(SceneWindow, TabsWrapAndTheirMenuActsOnTheTabClicked) {
  // "Back" is the selected scene, so an entry that acted on the selection instead of the clicked
  // tab would fail here.
  choose_in_menu_of("Front", "Move Right");
  EXPECT_THAT(scene_names(app), ElementsAre("Back", "Front"));
  choose_in_menu_of("Front", "Delete");
  EXPECT_THAT(scene_names(app), ElementsAre("Back"));

  // Four names of 60 letters cannot share one row of a window 900 wide, so the fifth tab must
  // start lower than the first.
  for (const char letter : {'M', 'N', 'O', 'W'}) run("add_scene", {{"name", std::string(60, letter)}});
  keep_picture("scene-tabs");
  const Json tabs = inspected("tabs");
  ASSERT_EQ(tabs.size(), 5u);
  EXPECT_EQ(tabs[4]["index"], 4);
  EXPECT_GT(tabs[4]["rect"][1], tabs[0]["rect"][1]);
  run("toggle_scene_tabs");
  EXPECT_EQ(inspected("tabs"), Json::array());
}

TEST_F(SceneWindow, AGlideStartsWhereTheViewIsAndFramesStopWhenItEnds) {
  // Both values are copied first, because the glide changes the model's camera. "Back" is last, so
  // the next scene wraps round to index 0.
  const double from = model.camera.eye.z, to = scenes.list[0].camera.eye.z;
  run_menu_command(app, "next_scene");
  frame();
  // The first frame only starts the glide and must not jump. With the default transition of 2
  // seconds, 60 more frames come to about the middle, and another 70 pass the end.
  EXPECT_NEAR(model.camera.eye.z, from, 1e-6);
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_NEAR(model.camera.eye.z, (from + to) / 2, 5);
  for (int i = 0; i < 70; ++i) frame();
  EXPECT_NEAR(model.camera.eye.z, to, 1e-6);
  EXPECT_EQ(inspected("animating"), false);

  click("Play the scenes as an animation (View ▸ Animation ▸ Play)");
  EXPECT_EQ(inspected("playing"), true);
  EXPECT_EQ(menu_item_checked(app, "play_animation"), true);
  click("Stop the animation");
  EXPECT_EQ(inspected("animating"), false);
}

TEST_F(SceneWindow, LeavingAChangedStyleAsksWhatBecomesOfIt) {
  struct Case {
    const char* answer;
    std::size_t selected;
    bool kept_in_scene;
    std::size_t saved_styles;
  };
  // A copy of the whole document, put back before each case so that no answer builds on the one
  // before.
  const Model start = model;
  for (const Case& c : {Case{"Cancel", 1, false, 0},
                        {"Do nothing to save changes", 0, false, 0},
                        {"Update the selected scene's style", 0, true, 0},
                        {"Save as a new style", 0, true, 1}}) {
    SCOPED_TRACE(c.answer);
    replace_document(app.session, start);
    change_style();
    click("Front");
    // The warning holds the action that waits for the answer, here a switch to scene 0. Cancel
    // drops it and leaves scene 1 selected; the other answers carry it out.
    EXPECT_EQ(inspected("styleWarning"), "Switch(0)");
    keep_picture("style-warning");
    click(c.answer);
    EXPECT_EQ(inspected("styleWarning"), nullptr);
    EXPECT_EQ(scenes.selected, c.selected);
    EXPECT_EQ(scenes.list[1].style.faces.xray, c.kept_in_scene);
    EXPECT_EQ(model.rendering.styles.size(), c.saved_styles);
  }
  // This still sees the result of the last case: the scene that was left now uses the newly saved
  // style.
  EXPECT_EQ(scenes.list[1].style.name, "Default 2");
}

TEST_F(SceneWindow, NothingIsAskedWhenNoStyleIsAtStake) {
  // "Front" no longer carries a style, so going to it cannot overwrite the changed one.
  run("scene_set", {{"scene", 0}, {"properties", {{"style_and_fog", false}}}});
  change_style();
  click("Front");
  EXPECT_EQ(scenes.selected, 0u);
  click("Back");
  change_style();
  click("Back");
  EXPECT_EQ(inspected("styleWarning"), nullptr);
}

TEST_F(SceneWindow, TheWarningIsTurnedOffOnlyByAnAnswer) {
  change_style();
  choose_action("add_scene");
  EXPECT_EQ(inspected("styleWarning"), "Add");
  // Ticking the box is not enough: Escape drops both the tick and the waiting add, so there are
  // still 2 scenes.
  click("Do not show this warning again");
  key(kit::Key::Escape);
  EXPECT_TRUE(app.ui_state.warn_scene_style);
  EXPECT_EQ(scenes.list.size(), 2u);

  choose_action("add_scene");
  click("Do not show this warning again");
  click("Update the selected style");
  EXPECT_FALSE(app.ui_state.warn_scene_style);
  EXPECT_EQ(scenes.list.size(), 3u);
  EXPECT_TRUE(model.rendering.styles.at(0).faces.xray);
}

TEST_F(SceneWindow, UpdateCapturesOnlyWhatIsTicked) {
  change_style();
  choose_in_menu_of("Front", "Update…");
  keep_picture("update-scene");
  // The boxes start ticked, so this loop clears them, and Update is off when nothing is left to
  // capture.
  for (const char* box : {"Camera Location", "Hidden Geometry", "Visible Tags", "Active Section Planes",
                          "Style and Fog", "Shadow Settings", "Axes Location"}) {
    click(box);
  }
  EXPECT_FALSE(widget("Update").enabled);
  click("Style and Fog");
  EXPECT_EQ(inspected("updateDialog")["scene"], 0);
  click("Update");
  // The waiting action keeps the scene and the ticked properties, so the answer can finish exactly
  // this update.
  EXPECT_EQ(inspected("styleWarning"),
            "Update { scene: 0, properties: SceneProperties { camera: false, hidden_geometry: false, visible_tags: "
            "false, section_planes: false, style_and_fog: true, shadows: false, axes: false } }");
  click("Do nothing to save changes");
  EXPECT_TRUE(scenes.list[0].style.faces.xray);
  EXPECT_NE(scenes.list[0].camera, model.camera);

  choose_action("update_scene");
  // Deleting the scene that the dialog is about must close the dialog as well.
  run("delete_scene");
  EXPECT_EQ(inspected("updateDialog"), nullptr);
}

TEST_F(SceneWindow, AnimationSettingsStayOpenUntilTheyAreAccepted) {
  choose_action("animation_settings");
  keep_picture("animation-settings");
  EXPECT_EQ(widget("Transition time").value, "2");
  fill("Transition time", "abc");
  click("OK");
  EXPECT_EQ(status(), "Animation: times must be numbers of seconds");
  // 601 is a number but out of range, so the dialog stays open; the spaces around 1.5 further down
  // are accepted.
  fill("Transition time", "601");
  click("OK");
  EXPECT_EQ(inspected("settingsOpen"), true);
  fill("Transition time", " 1.5 ");
  click("Enable scene transitions");
  click("OK");
  EXPECT_EQ(scenes.animation, (AnimationSettings{false, 1.5, 1}));
  EXPECT_EQ(inspected("settingsOpen"), false);
}

}  // namespace
}  // namespace qm::ui
