/*
 * Runs the scene and animation commands on a TestSession and compares the views they bring back
 * with the views that were stored. The first test makes two scenes that differ in camera, tags,
 * style, section, shadows, fog and a hidden group, then visits both after undo and after a save
 * and reopen. The ThreeScenes tests start from three scenes with the last one selected, and follow
 * how the selection, the partial updates and the playback react. Time passes in them only through
 * advance_animation, so a glide or a playback stands still between those calls.
 */
#include <gtest/gtest.h>

#include "engine/tests/command_expectations.h"
#include "engine/view/transition.h"

namespace qm {
namespace {

/// All that a scene can bring back, as the commands report it.
Json view_of(TestSession& s) {
  // Whether an instance is hidden is not part of this, so the test checks that apart.
  return {s.run("zoom"),           s.run("tags"),    s.run("styles")["current"],
          s.run("section_planes"), s.run("shadows"), s.run("fog_settings")};
}

TEST(Scenes, BringBackCameraTagsStyleAndSectionThroughUndoSaveAndOpen) {
  TestSession s;
  const InstanceId shed = s.box_group({0, 0, 0}, {100, 80, 90});
  s.run("tag_add", {{"name", "Roofs"}});
  s.run("section_plane", {{"point", Vec3{0, 0, 40}}});
  // The cut is stored switched off here and switched again before the second scene is added, so
  // that the two views differ in it too.
  s.run("section_activate", {{"on", false}});
  s.run("view_iso");
  s.run("add_scene", {{"name", "Whole"}});
  const Json whole = view_of(s);

  // From here each of the six things that view_of reads is changed, so a scene that failed to
  // restore any one of them would show up as a difference.
  s.run("view_top");
  s.run("parallel_projection");
  s.run("tag_visibility", {{"tag", "Roofs"}, {"visible", false}});
  s.run("style_select", {{"name", "Blueprint"}});
  s.run("section_activate");
  s.run("shadows", {{"enabled", true}, {"date", "06-21"}});
  s.run("toggle_fog");
  s.run("hide", {{"id", shed}});
  s.run("add_scene", {{"name", "Plan"}});
  const Json plan = view_of(s);

  const auto expect_both_scenes = [&] {
    // The names are in lower case although the scenes were added as "Plan" and "Whole": a scene is
    // found whatever the case. The round ends on "whole", and the steps after a call build on
    // that.
    for (const auto& [name, view] : {std::pair("plan", plan), {"whole", whole}}) {
      s.run("activate_scene", {{"scene", name}});
      EXPECT_EQ(view_of(s), view) << name;
      // The shed was hidden after "Whole" was stored and before "Plan" was, so it is hidden in the
      // plan alone.
      EXPECT_EQ(s.entities().instances.at(shed).hidden, view == plan) << name;
    }
  };
  expect_both_scenes();

  // The model still shows the whole view, so this overwrites "Plan" with the wrong view. After the
  // deletion neither scene is as it was, and the two undo steps must bring back both.
  s.run("update_scene", {{"scene", "Plan"}});
  s.run("delete_scene", {{"scene", "Whole"}});
  s.run("undo");
  s.run("undo");
  expect_both_scenes();

  s.run("save", {{"path", "garden.qmo"}});
  // Emptying the session first makes sure that what is found afterwards comes from the file.
  s.run("new");
  s.run("open", {{"path", "garden.qmo"}});
  expect_both_scenes();
}

/// "Scene 1" to "Scene 3", seen from the front, the left and the back. The last is selected.
struct ThreeScenes : testing::Test {
  ThreeScenes() {
    for (const char* view : {"view_front", "view_left", "view_back"}) {
      s.run(view);
      // Without a name the scene gets the next number, and that digit is what tabs() shows.
      s.run("add_scene");
    }
  }

  const Camera& camera_of(std::size_t scene) const { return s.model.scenes.list.at(scene).camera; }

  /// The last letters of the names in order, with a star after the selected one.
  std::string tabs() {
    const Json listed = s.run("scenes");
    std::string text;
    for (const Json& scene : listed["scenes"]) {
      text += scene["name"].get<std::string>().back();
      if (scene["index"] == listed["selected"]) text += '*';
    }
    return text;
  }

  TestSession s;
};

TEST_F(ThreeScenes, TheSelectionFollowsStepsMovesAndDeletions) {
  // Each step works on the list that the step before it left, starting from "123*". Stepping wraps
  // around at both ends, and a target beyond the end, such as 10, means the last place. The star
  // stays with its scene when others move or go: moving scene 1 to the end turns "13*2" into
  // "3*21". Deleting the selected scene selects the one that takes its place.
  const std::tuple<std::string_view, std::string_view, std::string_view> steps[]{
      {"next_scene", "{}", "1*23"},
      {"previous_scene", "{}", "123*"},
      {"scene_move", R"({"by": -1})", "13*2"},
      {"scene_move", R"({"scene": 0, "to": 10})", "3*21"},
      {"add_scene", R"({"index": 1})", "34*21"},
      {"scene_set", R"({"name": " Gate B "})", "3B*21"},
      {"delete_scene", R"({"scene": 0})", "B*21"},
      {"delete_scene", "{}", "2*1"},
  };
  for (const auto& [command, arguments, expected] : steps) {
    s.run(command, json::parse(arguments).value());
    EXPECT_EQ(tabs(), expected) << command << arguments;
  }
}

TEST_F(ThreeScenes, OnlyTheChosenPropertiesAreUpdatedAndApplied) {
  // Both the camera and the style now differ from the selected third scene, but only the camera is
  // named in the update. The style must therefore still count as modified afterwards.
  s.run("view_top");
  s.run("face_style_wireframe");
  const Json updated = s.run("update_scene", {{"properties", {{"camera", true}}}});
  EXPECT_EQ(updated["updated"]["style_and_fog"], false);
  EXPECT_EQ(camera_of(2), s.model.camera);
  EXPECT_EQ(s.run("scenes")["style_modified"], true);

  // A scene without its camera leaves the view where it is, here the top view just stored in the
  // third scene, while its style is still applied and takes the wireframe away.
  s.run("scene_set", {{"scene", 0}, {"properties", {{"camera", false}}}});
  s.run("activate_scene", {{"scene", 0}});
  EXPECT_EQ(s.model.camera, camera_of(2));
  EXPECT_EQ(s.model.rendering.style, Style{});
}

// The glide takes 1 second and each frame claims 10, yet three frames do not finish it and the
// fourth does. A long frame is thus cut down to a step of at least a quarter but less than a third
// of a second.
TEST_F(ThreeScenes, AGlideTakesItsTimeHoweverLongAFrameIs) {
  s.run("animation_settings", {{"transition_time", 1}});
  s.run("next_scene");
  // The command puts the camera at its goal at once. The first advance_animation then takes it
  // back to a point on the way.
  EXPECT_EQ(s.model.camera, camera_of(0)) << "a caller without a clock is there at once";
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(advance_animation(s, 10));
    EXPECT_NE(s.model.camera, camera_of(0));
  }
  EXPECT_FALSE(advance_animation(s, 10));
  EXPECT_EQ(s.model.camera, camera_of(0));

  s.run("next_scene", {{"transition", false}});
  EXPECT_FALSE(s.scene_transition);
}

TEST_F(ThreeScenes, TheAnimationLoopsOverItsScenesUntilTheViewOrTheListChanges) {
  s.run("scene_set", {{"scene", 1}, {"include_in_animation", false}});
  EXPECT_EQ(s.run("play_animation")["playing"], true);
  std::vector<std::size_t> shown{s.model.scenes.selected.value()};
  // The bound of 200 frames, 50 seconds in all, ends the loop if the playback gets stuck on one
  // scene.
  for (int frame = 0; frame < 200 && shown.size() < 4 && advance_animation(s, 0.25); ++frame) {
    if (s.model.scenes.selected != shown.back()) shown.push_back(s.model.scenes.selected.value());
  }
  EXPECT_THAT(shown, testing::ElementsAre(2, 0, 2, 0));

  // The playback is started anew for each command, and one set of arguments serves them all. With
  // no `on` among them, play_animation switches a running playback off.
  for (const char* command : {"play_animation", "orbit", "scene_move", "undo", "add_scene", "delete_scene"}) {
    s.run("play_animation", {{"on", true}});
    s.run(command, {{"scene", 0}, {"to", 1}});
    EXPECT_EQ(s.run("scenes")["playing"], false) << command;
  }
}

TEST_F(ThreeScenes, BadArgumentsAreRefused) {
  // With no scene left in the animation the last refusal below can occur. The refused scene_set
  // asks to include a scene again along with a bad name, so it must not apply the half that is
  // valid.
  for (const int scene : {0, 1, 2}) s.run("scene_set", {{"scene", scene}, {"include_in_animation", false}});
  expect_refusals(s, {{"activate_scene", R"({"scene": 7})", "no scene 7 (there are 3)"},
                      {"activate_scene", R"({"scene": "Pond"})", R"(no scene named "Pond")"},
                      {"activate_scene", R"({"scene": true})", "`scene` must be an index or a name, got true"},
                      {"add_scene", R"({"name": "SCENE 1"})", "invalid name: SCENE 1"},
                      {"add_scene", R"({"index": -1})", "`index` must be a whole number, got -1"},
                      {"add_scene", R"({"properties": {"camera": 1}})", "`properties.camera` must be true or false"},
                      {"update_scene", R"({"properties": {"sky": true}})", "style_and_fog, shadows, axes)"},
                      {"scene_set", R"({"include_in_animation": true, "name": " "})", "invalid name:  "},
                      {"scene_move", R"({"by": 1})", "the scene is already at that end"},
                      {"scene_move", R"({"by": 1.5})", "`by` must be a whole number, got 1.5"},
                      {"animation_settings", R"({"delay": 601})", "`delay` must be 0…600 seconds"},
                      {"play_animation", "{}", "no scenes in the animation (View > Animation > Add Scene)"}});
  s.run("new");
  EXPECT_THAT(s.error("next_scene"), testing::EndsWith("the model has no scenes"));
}

}  // namespace
}  // namespace qm
