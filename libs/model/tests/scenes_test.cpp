/*
 * Saves views as scenes, changes the model and checks what applying, moving, removing and naming
 * scenes does to it. A scene is reached by its index in the list, while the selection has to stay
 * with the same scene as indices shift. Applying a scene writes the saved state into the model but
 * hands the camera back to the caller.
 */
#include "model/view/scenes.h"

#include <gmock/gmock.h>

#include "model/core/tags.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/sections.h"

namespace qm {
namespace {

Model with_scenes(std::initializer_list<std::string_view> names) {
  Model model;
  for (const auto name : names) insert_scene(model, name, {}, std::nullopt).value();
  return model;
}

std::string selected_name(const Model& model) { return model.scenes.list.at(model.scenes.selected.value()).name; }

TEST(Scenes, ApplyingOneBringsItsWholeViewBack) {
  Model model;
  const DefinitionId group = put_definition_chain(model, 2);
  const auto hide_inner = [&](bool hidden) {
    // This instance lies inside the definition, not in the root, so its hidden state shows whether
    // a scene also covers nested instances.
    entities_of_mut(model, Owner{group}).value()->instances.at_mut(InstanceId{1}).hidden = hidden;
  };
  const InstanceId outer = put_instance(model, Owner::root(), group);
  const TagId tag = add_tag(model.tags, "Trees", {}).value();
  const TagFolderId folder = add_tag_folder(model.tags, "Plants", std::nullopt).value();
  const SectionId unused = add_section_plane(model.sections, {}, {}, kUnitX, "").value();
  ASSERT_TRUE(add_section_plane(model.sections, {}, {}, kUnitZ, ""));
  ASSERT_TRUE(set_tag_visible(model.tags, tag, false));
  hide_inner(true);
  model.camera.fov_deg = 50;
  ASSERT_TRUE(insert_scene(model, "Saved", {}, std::nullopt));
  // Copied after the insertion, so the final comparison also covers the scene list and the
  // selection.
  const Model saved = model;

  hide_inner(false);
  model.root.instances.at_mut(outer).hidden = true;
  ASSERT_TRUE(set_tag_visible(model.tags, tag, true) && set_folder_visible(model.tags, folder, false));
  ASSERT_TRUE(set_section_active(model.sections, unused, true));
  model.rendering.fog.enabled = model.rendering.shadows.enabled = model.rendering.style.faces.xray = true;
  model.annotations.axes.origin = {1, 2, 3};
  model.camera = {};
  EXPECT_TRUE(selected_scene_style_modified(model));

  // The outer `value()` fails on a refusal, the inner one if the scene saved no camera. The model
  // still has the default camera afterwards, and the test must assign the returned one before the
  // models can be equal.
  const Camera camera = apply_scene(model, 0).value().value();
  EXPECT_EQ(model.camera, Camera{});
  model.camera = camera;
  EXPECT_TRUE(model == saved);
}

TEST(Scenes, ApplyOnlyWhatTheySave) {
  Model model;
  ASSERT_TRUE(insert_scene(model, std::nullopt, {.camera = false, .style_and_fog = false}, std::nullopt));
  model.rendering.fog.enabled = true;
  EXPECT_EQ(apply_scene(model, 0).value(), std::nullopt);
  EXPECT_TRUE(model.rendering.fog.enabled);
  // Fog differs from the time of saving, but a scene that saves no style has nothing to be
  // modified against.
  EXPECT_FALSE(selected_scene_style_modified(model));
  EXPECT_REFUSED(apply_scene(model, 1), "scene 1 not found");
}

TEST(Scenes, TheSelectionFollowsItsScene) {
  for (std::size_t from = 0; from < 4; ++from) {
    for (std::size_t to = 0; to < 6; ++to) {
      Model model = with_scenes({"A", "B", "C", "D"});
      model.scenes.selected = 1;
      // Targets past the end are clamped: `to` = 5 lands at index 3. Moving A from 0 to 3 shifts B
      // from index 1 to 0, and the selection has to shift with it.
      EXPECT_EQ(move_scene(model, from, to).value(), std::min<std::size_t>(to, 3));
      EXPECT_EQ(selected_name(model), "B");
    }
    // Here the selection is left where the insertions put it, on D. Removing A moves D from index
    // 3 to 2 and keeps it selected; removing D itself hands the selection to C.
    Model model = with_scenes({"A", "B", "C", "D"});
    ASSERT_TRUE(remove_scene(model, from));
    EXPECT_EQ(selected_name(model), from == 3 ? "C" : "D");
  }
}

TEST(Scenes, NamesAreUniqueWhateverTheirCase) {
  Model model = with_scenes({"Scene 1", "Scene  +7", "scene 8", "View", "view (2)"});
  // The number follows the highest one in use, 8, whatever the case of its name; it is neither the
  // first gap, 2, nor the count plus one, 6.
  EXPECT_EQ(next_scene_name(model.scenes.list), "Scene 9");
  EXPECT_EQ(unique_scene_name(model.scenes.list, "View"), "View (3)");
  EXPECT_EQ(find_scene(model.scenes.list, " VIEW "), 3);
  EXPECT_REFUSED(insert_scene(model, " scene 1 ", {}, 0), "invalid name: scene 1");
  // A scene may take its own name in another case, but scene 0 may not take the name that scene 3
  // holds.
  EXPECT_TRUE(rename_scene(model, 3, "VIEW"));
  EXPECT_FALSE(rename_scene(model, 0, "view"));
}

}  // namespace
}  // namespace qm
