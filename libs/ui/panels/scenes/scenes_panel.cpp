/*
 * Draws the buttons, the list of scenes and the details of the selected one, reading the model
 * afresh in each frame. Changes to the scenes are queued, so the list stays put while its rows are
 * being drawn. Adding a scene and picking a row go through `request_after_drawing`, where unsaved
 * style changes can hold them up; deleting, moving and editing details are sent as plain commands.
 */
#include "engine/view/transition.h"
#include "model/view/scenes.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/grid_rows.h"
#include "ui/kit/kit.h"
#include "ui/panels/scenes/playback.h"
#include "ui/panels/scenes/scene_actions.h"
#include "ui/panels/scenes/scene_windows.h"
#include "ui/panels/setting_controls.h"

namespace qm::ui {
namespace {

constexpr double kRowHeight = 25;

// Move and delete carry no scene index here, unlike those of the tab menu, so their buttons are
// enabled only while a scene is selected.
void draw_buttons(GuiApp& app, kit::Ui& row) {
  const Scenes& scenes = app.session.model.scenes;
  const std::optional<std::size_t> selected = selected_scene(scenes);
  const auto button = [&](std::string_view text, bool enabled) {
    return kit::button(row, text, {.style = kit::ButtonStyle::Small, .enabled = enabled});
  };
  const auto move = [&](int by) { run_after_drawing(app, "scene_move", {{"by", by}}); };

  row.set_spacing({4, 4});
  if (button("Add", true).tooltip("Add a scene of the current view")) request_after_drawing(app, AddScene{});
  if (button("Update…", selected.has_value())) open_update_scene(app, selected);
  if (button("Delete", selected.has_value())) run_after_drawing(app, "delete_scene", Json::object());
  // An empty optional compares less than any value, so this is false both without a selection and
  // for scene 0, and true from scene 1 on.
  if (button("Up", selected > 0u).tooltip("Move the scene up (tab left)")) move(-1);
  // The selection is tested before it is dereferenced. With three scenes, index 2 gives 3 < 3, so
  // the last one cannot move down.
  if (button("Down", selected && *selected + 1 < scenes.list.size()).tooltip("Move the scene down (tab right)")) {
    move(1);
  }
  if (button(animation_is_playing(app.session) ? "Stop" : "Play", !scenes.list.empty())) toggle_playback(app);
}

void draw_scene_row(GuiApp& app, kit::Ui& row, std::size_t index) {
  const Scenes& scenes = app.session.model.scenes;
  const Scene& scene = scenes.list[index];
  // A scene left out of the animation is shown in parentheses: "Plan" becomes "(Plan)".
  const std::string text = scene.include_in_animation ? scene.name : "(" + scene.name + ")";
  if (kit::selectable(row, text, index == scenes.selected)) request_after_drawing(app, GoToScene{index});
}

void draw_text_rows(kit::Ui& grid, const SettingControls& controls, const Scene& scene) {
  if (const auto name = name_row(grid, "Name", scene.name)) controls.send("name", *name);
  if (const auto text = text_row(grid, "Description", scene.description, {.lines = 2})) {
    controls.send("description", *text);
  }
}

void draw_details(GuiApp& app, kit::Ui& ui, std::size_t index) {
  const std::vector<Scene>& scenes = app.session.model.scenes.list;
  const Scene& scene = scenes[index];
  // The index travels with every change, so a queued edit still names its scene if the selection
  // moves on.
  const SettingControls controls(app, "scene_set", {{"scene", index}});
  kit::separator(ui);

  // Whatever can put another scene in this place gives the fields another id, which drops what was being typed.
  const kit::Id id = kit::Id("scene_details").with(app.session.document_generation).with(scenes.size()).with(index);
  ui.grid(id, [&](kit::Ui& grid) { draw_text_rows(grid, controls, scene); });
  controls.checkbox(ui, "Include in animation", "include_in_animation", scene.include_in_animation);

  kit::note(ui, "Properties to save");
  // The boxes write into a copy; the model changes only through the command.
  SceneProperties properties = scene.properties;
  if (const auto flipped = scene_property_boxes(ui, properties)) {
    const auto& [key, flag] = kSceneProperties[*flipped];
    // Sends the flipped flag alone, as {"scene": 2, "properties": {key: true}}, with the other
    // flags left out.
    controls.within("properties").send(key, properties.*flag);
  }
}

}  // namespace

void scenes_panel(GuiApp& app, kit::Ui& ui) {
  const Scenes& scenes = app.session.model.scenes;
  ui.wrapping_row([&](kit::Ui& row) { draw_buttons(app, row); });
  if (scenes.list.empty()) {
    kit::note(ui, "No scenes yet. Add one to save the current view.");
    return;
  }
  kit::visible_rows(ui, scenes.list.size(), kRowHeight,
                    [&](kit::Ui& row, std::size_t index) { draw_scene_row(app, row, index); });
  // `selected_scene` gives nothing for an index outside the list, so `draw_details` can index it
  // unchecked.
  if (const auto selected = selected_scene(scenes)) draw_details(app, ui, *selected);
}

}  // namespace qm::ui
