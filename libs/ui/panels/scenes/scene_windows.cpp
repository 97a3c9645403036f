/*
 * Draws the Update Scene window, the Animation window and the modal question about a changed
 * style, and reports their state as JSON. The open functions copy values from the model into
 * `SceneWindows`, the state kept per document. `draw_scene_windows` then edits those copies frame
 * by frame, and the model stays as it was until an accepted answer has been queued as an action or
 * a command. The pending style warning is held elsewhere and reached through
 * `pending_style_warning`.
 */
#include "ui/panels/scenes/scene_windows.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/number_text.h"
#include "engine/view/transition.h"
#include "io/records/values.h"
#include "model/view/scenes.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/grid_rows.h"
#include "ui/kit/kit.h"
#include "ui/panels/scenes/scene_actions.h"
#include "ui/panels/scenes/tab_bar.h"

namespace qm::ui {
namespace {

/// In the order of `kSceneProperties`.
constexpr std::array<std::string_view, kSceneProperties.size()> kPropertyLabels{
    "Camera Location", "Hidden Geometry", "Visible Tags", "Active Section Planes",
    "Style and Fog",   "Shadow Settings", "Axes Location"};

// The times stay as typed text, so a half-written number survives from frame to frame; they are
// parsed only on submit.
struct AnimationForm {
  bool open = false;
  bool transitions = true;
  std::string transition_time;
  std::string delay;
};

// `update` doubles as the open flag of its window: no value means closed.
struct SceneWindows {
  std::optional<UpdateScene> update;
  AnimationForm animation;
};

/// Says whether the user is done with it.
bool draw_update_contents(GuiApp& app, kit::Ui& ui, const Scene& scene, UpdateScene& update) {
  kit::label(ui, fmt::format("Properties of “{}” to update from the current view:", scene.name));
  scene_property_boxes(ui, update.properties);
  // `row.second` points to a bool member, so this is false once every box is cleared and there is
  // nothing left to capture.
  const bool any =
      std::ranges::any_of(kSceneProperties, [&](const auto& row) { return update.properties.*row.second; });
  const std::optional<kit::DialogAnswer> answer = kit::answer_row(ui, {"Update", any}, "Cancel");
  // The action takes its own copy of `update`, which lets the caller reset the optional before the
  // action runs.
  if (answer == kit::DialogAnswer::Accept) request_after_drawing(app, update);
  return answer.has_value();
}

void draw_update_window(GuiApp& app, kit::Context& context, std::optional<UpdateScene>& update) {
  if (!update) return;
  const std::vector<Scene>& scenes = app.session.model.scenes.list;
  // If scenes were deleted while the window was up, the index may lie past the end: with two
  // scenes left, index 2 starts with `open` false and the update is dropped below.
  bool open = update->scene < scenes.size();
  kit::window(context, "hxd_update_scene", "Update Scene", open, {.width = 280}, [&](kit::Ui& ui) {
    if (draw_update_contents(app, ui, scenes[update->scene], *update)) open = false;
  });
  if (open) return;
  // The reset waits until the window call is over, because the contents work on a reference into
  // this optional. This frame may already show the window, hence the repaint.
  update.reset();
  context.request_repaint();
}

std::optional<StyleWarningChoice> draw_warning_contents(kit::Ui& ui, StyleWarning& warning) {
  using enum StyleWarningChoice;
  // Adding and updating share one wording; only `GoToScene` gets the other. The flag also picks
  // the text of the `UpdateStyle` offer.
  const bool creating = !std::holds_alternative<GoToScene>(warning.action);
  kit::label(ui, creating ? "You are creating or updating a scene, and the current style has unsaved changes. What "
                            "would you like to do with them?"
                          : "You are changing scenes, and the current style has changes the selected scene does not "
                            "save. What would you like to do with them?");
  ui.space(8);

  std::optional<StyleWarningChoice> choice;
  const auto offer = [&](StyleWarningChoice offered, std::string_view text) {
    if (kit::button(ui, text, {.width = kit::kFill})) choice = offered;
  };
  offer(SaveAsNewStyle, "Save as a new style");
  offer(UpdateStyle, creating ? "Update the selected style" : "Update the selected scene's style");
  offer(DoNotSave, "Do nothing to save changes");
  ui.space(6);
  // The tick goes straight into the pending warning, so it lasts over the frames until the user
  // chooses.
  kit::checkbox(ui, "Do not show this warning again", warning.dont_show_again);
  ui.right([&](kit::Ui& row) {
    if (kit::button(row, "Cancel", {.width = 76})) choice = Cancel;
  });
  // Escape counts as Cancel, but the key is left unconsumed when a button has already answered in
  // this frame.
  if (!choice && ui.input().consume_key(kit::Key::Escape)) choice = Cancel;
  return choice;
}

void draw_style_warning(GuiApp& app, kit::Context& context) {
  std::optional<StyleWarning>& warning = pending_style_warning(app);
  // While another modal is up the warning stays pending, and it is drawn once that one has gone.
  if (!warning || app.modal) return;
  kit::modal(context, "hxd_scene_style_warning", "Scenes and Styles", 420, [&](kit::Ui& ui) {
    if (const auto choice = draw_warning_contents(ui, *warning)) {
      // Resolving ends the pending warning, which the contents still refer to here, so it is put
      // off until after drawing. The choice is captured by value because this frame's locals are
      // gone by then.
      after_drawing(app, [choice](GuiApp& later) { resolve_style_warning(later, *choice); });
    }
  });
}

// Runs after drawing and fetches the form anew instead of holding a reference to it. Both times
// must parse before anything is sent, so a bad delay also holds back the other two settings. The
// form closes only when the command succeeds; otherwise the typed text stays for correction.
void submit_animation_form(GuiApp& app) {
  AnimationForm& form = app.document_state<SceneWindows>().animation;
  const auto time = kit::parse_form_number(form.transition_time), delay = kit::parse_form_number(form.delay);
  if (!time || !delay) return set_status(app, "Animation: times must be numbers of seconds");
  const Json params{{"transitions", form.transitions}, {"transition_time", *time}, {"delay", *delay}};
  if (run_command(app, "animation_settings", params)) form.open = false;
}

void seconds_field(kit::Ui& ui, std::string_view name, std::string& text) {
  ui.row([&](kit::Ui& row) {
    kit::text_field(row, name, text, {.width = 60});
    kit::label(row, "seconds");
  });
}

// Edits touch only the form, so closing the window without OK leaves the model's settings alone.
void draw_animation_window(GuiApp& app, kit::Context& context, AnimationForm& form) {
  kit::window(context, "hxd_animation", "Animation", form.open, {.width = 240}, [&](kit::Ui& ui) {
    kit::label(ui, kit::Text("Scene Transitions").bold());
    kit::checkbox(ui, "Enable scene transitions", form.transitions);
    seconds_field(ui, "Transition time", form.transition_time);
    ui.space(4);
    kit::label(ui, kit::Text("Scene Delay").bold());
    seconds_field(ui, "Scene Delay", form.delay);
    if (kit::dialog_buttons(ui, {{"OK"}})) after_drawing(app, submit_animation_form);
  });
}

Json update_dialog_json(const std::optional<UpdateScene>& update) {
  if (!update) return nullptr;
  return {{"scene", update->scene}, {"properties", scene_properties_to_json(update->properties)}};
}

}  // namespace

// The index is checked before the copy, since a caller may pass no selection. The boxes start from
// the flags the scene has now, and a window already open for another scene is taken over.
void open_update_scene(GuiApp& app, std::optional<std::size_t> scene) {
  const std::vector<Scene>& scenes = app.session.model.scenes.list;
  if (!scene || *scene >= scenes.size()) return set_status(app, "Update Scene: select a scene first");
  app.document_state<SceneWindows>().update = UpdateScene{*scene, scenes[*scene].properties};
}

void open_animation_settings(GuiApp& app) {
  const AnimationSettings& settings = app.session.model.scenes.animation;
  // Assigning the whole form discards text left over from an earlier opening.
  app.document_state<SceneWindows>().animation = {.open = true,
                                                  .transitions = settings.transitions,
                                                  .transition_time = number_text(settings.transition_time),
                                                  .delay = number_text(settings.delay)};
}

void draw_scene_windows(GuiApp& app, kit::Context& context) {
  auto& windows = app.document_state<SceneWindows>();
  draw_update_window(app, context, windows.update);
  draw_style_warning(app, context);
  draw_animation_window(app, context, windows.animation);
}

// Writes each new value into `properties` through the member pointer. The Update Scene window
// keeps the flags and ignores the result, while the details panel passes a copy and sends just the
// flipped flag.
std::optional<std::size_t> scene_property_boxes(kit::Ui& ui, SceneProperties& properties) {
  std::optional<std::size_t> flipped;
  ui.column([&](kit::Ui& column) {
    column.set_spacing({8, 0});
    for (std::size_t i = 0; i < kSceneProperties.size(); ++i) {
      // Label and flag share the index, so both tables must keep the same order. Should two boxes
      // flip in one frame, both flags are written but the later index is returned.
      if (kit::checkbox(column, kPropertyLabels[i], properties.*kSceneProperties[i].second)) flipped = i;
    }
  });
  return flipped;
}

// A pending style warning is reported even while another modal keeps it from being drawn; null
// means there is none.
Json inspect_scenes(const GuiApp& app) {
  const auto& windows = app.document_state<SceneWindows>();
  const std::optional<StyleWarning>& warning = pending_style_warning(app);
  return {{"tabs", scene_tabs_json(app)},
          {"animating", app.session.scene_transition != nullptr},
          {"playing", animation_is_playing(app.session)},
          {"updateDialog", update_dialog_json(windows.update)},
          {"styleWarning", warning ? Json(style_warning_text(warning->action)) : Json()},
          {"settingsOpen", windows.animation.open}};
}

}  // namespace qm::ui
