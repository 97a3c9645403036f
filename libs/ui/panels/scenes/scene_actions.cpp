/*
 * Carries out going to, adding and updating scenes, and first holds back an action that would lose
 * or store unsaved style changes. A request either runs at once or is parked as the document's
 * pending warning. The user's answer then comes through resolve_style_warning, which saves the
 * style as asked and runs the parked action. Menu choices for adding and stepping take the same
 * path, while choosing to update a scene opens its window.
 */
#include "ui/panels/scenes/scene_actions.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/overloaded.h"
#include "base/text.h"
#include "engine/view/transition.h"
#include "io/records/values.h"
#include "json/json.h"
#include "model/view/scenes.h"
#include "model/view/styles.h"
#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/panels/scenes/scene_windows.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

using Way = GoToScene::Way;

// Only a direct move sends the scene's index. For the next or previous scene the engine finds the
// target itself, and the index in `go` is not used here.
Outcome go_to(GuiApp& app, const GoToScene& go) {
  if (go.way == Way::Directly) return run_command(app, "activate_scene", {{"scene", go.scene}});
  return run_command(app, go.way == Way::Next ? "next_scene" : "previous_scene");
}

void run_scene_command(GuiApp& app, const SceneAction& action) {
  match(
      action, [&](const GoToScene& go) { go_to(app, go); }, [&](const AddScene&) { run_command(app, "add_scene"); },
      [&](const UpdateScene& update) {
        run_command(app, "update_scene",
                    {{"scene", update.scene}, {"properties", scene_properties_to_json(update.properties)}});
      });
}

/// The model's style of that name, or else the built-in one.
std::optional<Style> saved_style(const Rendering& rendering, std::string_view name) {
  const auto found = std::ranges::find_if(
      rendering.styles, [&](const Style& style) { return equal_ignoring_ascii_case(style.name, name); });
  return found != rendering.styles.end() ? *found : style_preset_by_name(name);
}

// A style with no saved counterpart, neither in the model nor built in, does not count as
// different.
bool style_differs_from_saved(const Rendering& rendering) {
  const std::optional<Style> saved = saved_style(rendering, rendering.style.name);
  return saved && *saved != rendering.style;
}

// Stepping is always taken to replace the style, without looking at the target. A direct move does
// so unless it goes to the selected scene or to one that does not store style and fog. An index
// past the end counts as replacing, and the size test must come first to guard the lookup.
bool replaces_style(const Scenes& scenes, const GoToScene& go) {
  if (go.way != Way::Directly) return true;
  return go.scene != scenes.selected &&
         (go.scene >= scenes.list.size() || scenes.list[go.scene].properties.style_and_fog);
}

// Leaving a scene is judged against what that scene stores, adding or updating against the saved
// style of the same name. An update that leaves out style and fog puts nothing at stake.
bool style_is_at_stake(const Model& model, const SceneAction& action) {
  return match(
      action,
      [&](const GoToScene& go) { return replaces_style(model.scenes, go) && selected_scene_style_modified(model); },
      [&](const AddScene&) { return style_differs_from_saved(model.rendering); },
      [&](const UpdateScene& update) {
        return update.properties.style_and_fog && style_differs_from_saved(model.rendering);
      });
}

// For a style named "Wood" this tries "Wood 2", then "Wood 3" and so on. Built-in names count as
// taken too, since saved_style looks at both.
std::string free_style_name(const Rendering& rendering) {
  constexpr int kLastNumber = 999;
  for (int number = 2; number <= kLastNumber; ++number) {
    std::string name = fmt::format("{} {}", rendering.style.name, number);
    if (!saved_style(rendering, name)) return name;
  }
  return rendering.style.name + " copy";
}

Outcome save_style_into_selected_scene(GuiApp& app) {
  return run_command(app, "update_scene", {{"properties", {{"style_and_fog", true}}}});
}

/// Says whether the action may go ahead.
bool keep_style(GuiApp& app, StyleWarningChoice choice, const SceneAction& action) {
  // When leaving a scene, the changes belong in that scene; for adding or updating, they belong in
  // the named style.
  const bool leaves_scene = std::holds_alternative<GoToScene>(action);
  if (choice == StyleWarningChoice::UpdateStyle) {
    return (leaves_scene ? save_style_into_selected_scene(app) : run_command(app, "style_update")).has_value();
  }
  if (choice == StyleWarningChoice::SaveAsNewStyle) {
    // If the new style cannot be made, the action is called off and the current style stays as it
    // is.
    if (!run_command(app, "style_create", {{"name", free_style_name(app.session.model.rendering)}})) return false;
    if (leaves_scene) save_style_into_selected_scene(app);
  }
  return true;
}

void step_to_scene(GuiApp& app, Way way) {
  const Scenes& scenes = app.session.model.scenes;
  // At least 1, so that the remainder below never divides by zero in a model without scenes.
  const std::size_t count = std::max<std::size_t>(scenes.list.size(), 1);
  // Going back adds count - 1 instead of subtracting, as the unsigned index cannot go below 0.
  // With four scenes, previous from 0 gives 3 % 4 = 3, and next from 3 gives 4 % 4 = 0.
  const std::size_t target = scenes.selected.value_or(0) + (way == Way::Next ? 1 : count - 1);
  request_scene_action(app, GoToScene{target % count, way});
}

std::string properties_text(const SceneProperties& properties) {
  std::vector<std::string> members;
  // `flag` is a pointer to a member, so the text follows the table kSceneProperties and its order.
  for (const auto& [key, flag] : kSceneProperties) members.push_back(fmt::format("{}: {}", key, properties.*flag));
  return fmt::format("SceneProperties {{ {} }}", join(members, ", "));
}

}  // namespace

void request_scene_action(GuiApp& app, const SceneAction& action) {
  if (app.ui_state.warn_scene_style && style_is_at_stake(app.session.model, action)) {
    pending_style_warning(app) = StyleWarning{action};
  } else {
    run_scene_command(app, action);
  }
}

void request_after_drawing(GuiApp& app, SceneAction action) {
  // The action is captured by value because the caller's copy is gone by the time this runs.
  after_drawing(app, [action](GuiApp& later) { request_scene_action(later, action); });
}

std::optional<StyleWarning>& pending_style_warning(const GuiApp& app) {
  return app.document_state<std::optional<StyleWarning>>();
}

void resolve_style_warning(GuiApp& app, StyleWarningChoice choice) {
  // Takes the warning out before anything runs, so it is answered once, whatever the choice.
  const std::optional<StyleWarning> warning = std::exchange(pending_style_warning(app), std::nullopt);
  // Cancelling drops the action and also ignores a ticked "don't show again".
  if (!warning || choice == StyleWarningChoice::Cancel) return;
  if (warning->dont_show_again) app.ui_state.warn_scene_style = false;
  // Runs the command directly; going through request_scene_action could raise the same warning
  // again.
  if (keep_style(app, choice, warning->action)) run_scene_command(app, warning->action);
}

std::string style_warning_text(const SceneAction& action) {
  return match(
      action, [](const GoToScene& go) { return fmt::format("Switch({})", go.scene); },
      [](const AddScene&) { return std::string("Add"); },
      [](const UpdateScene& update) {
        return fmt::format("Update {{ scene: {}, properties: {} }}", update.scene, properties_text(update.properties));
      });
}

// An index that no longer fits the list is treated as no selection.
std::optional<std::size_t> selected_scene(const Scenes& scenes) {
  return scenes.selected && *scenes.selected < scenes.list.size() ? scenes.selected : std::nullopt;
}

UiActions scene_actions() {
  return {
      {.id = "add_scene", .chosen = [](GuiApp& app) { request_scene_action(app, AddScene{}); }},
      {.id = "update_scene", .chosen = [](GuiApp& app) { open_update_scene(app, app.session.model.scenes.selected); }},
      {.id = "next_scene", .chosen = [](GuiApp& app) { step_to_scene(app, Way::Next); }},
      {.id = "previous_scene", .chosen = [](GuiApp& app) { step_to_scene(app, Way::Previous); }},
      {.id = "animation_settings", .chosen = open_animation_settings},
      {.id = "play_animation", .checked = [](const GuiApp& app) { return animation_is_playing(app.session); }},
  };
}

}  // namespace qm::ui
