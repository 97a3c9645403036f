/*
 * Keeps one form per document, and the dialog is open for as long as that form exists. Opening
 * fills the form, drawing edits it in place, and accepting sends it to the engine as one command
 * after the frame is drawn. Until then the model is untouched, so cancelling only has to drop the
 * form. Whether the form holds a definition decides between the two uses: changing that one or
 * making a new one.
 */
#include "ui/panels/components/component_dialog.h"

#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/grid_rows.h"
#include "ui/kit/kit.h"
#include "ui/panels/components/placing.h"

namespace qm::ui {
namespace {

constexpr double kWidth = 380;

struct ComponentForm {
  std::optional<DefinitionId> definition{};  ///< None while a new one is being made.
  std::string name;
  std::string description{};
  Behavior behavior{};
  bool world_axes = false;
  // This and the axes matter only when a component is made; they are neither shown nor sent for an
  // existing one.
  bool replace_selection = true;
  std::optional<std::string> message{};  ///< Why the last attempt failed.
};

struct ComponentDialog {
  std::optional<ComponentForm> form;
};

void open_make_component(GuiApp& app) {
  if (app.session.selection.empty()) {
    return set_status(app, "Make Component: select the geometry to make a component of");
  }
  std::size_t components = 0;
  // Groups are definitions as well and are passed over. With three components in the model the
  // suggested name is Component#4, which the user can change.
  for (const auto& [id, definition] : app.session.model.definitions) components += !definition.is_group;
  app.document_state<ComponentDialog>().form = ComponentForm{.name = fmt::format("Component#{}", components + 1)};
}

std::optional<DefinitionId> selected_definition(const Session& session) {
  const auto& selected = session.selection.instances;
  // One instance must be selected, no more and no fewer; otherwise there is no single definition
  // to speak of.
  const auto* instance = selected.size() == 1 ? instance_by_id(open_entities(session), *selected.begin()) : nullptr;
  return instance ? std::optional(instance->definition) : std::nullopt;
}

void open_options_of_choice(GuiApp& app) {
  std::optional<DefinitionId> target = selected_definition(app.session);
  // The selection comes first, and the component chosen in the panel counts only when the
  // selection gives none.
  if (!target) target = chosen_component(app);
  if (!target) return set_status(app, "Component Options: select a component (or choose one in the Components panel)");
  open_component_options(app, *target);
}

Json command_params(const ComponentForm& form) {
  // A flag that depends on another setting is sent as false while that setting is off. The form
  // keeps the user's tick: with "Cut opening" ticked and "Glue to" set to None, false is sent, but
  // the tick is back in force once another choice is made.
  const Behavior& behavior = form.behavior;
  Json params{{"name", trim(form.name)},
              {"description", form.description},
              {"glue_to", word_of(behavior.glue_to)},
              {"cut_opening", behavior.cut_opening && behavior.glue_to != GlueTo::None},
              {"always_face_camera", behavior.always_face_camera},
              {"shadows_face_sun", behavior.shadows_face_sun && behavior.always_face_camera}};
  if (form.definition) {
    // An existing component is named by its id, so its name is free to change. The axes and the
    // replacing go only with a new one.
    params["definition"] = *form.definition;
  } else {
    params.update({{"axes", form.world_axes ? "world" : "bounds"}, {"replace", form.replace_selection}});
  }
  return params;
}

void apply_form(GuiApp& app) {
  std::optional<ComponentForm>& form = app.document_state<ComponentDialog>().form;
  // This runs after drawing, when the form may no longer be there.
  if (!form) return;
  const Outcome done =
      run_command(app, form->definition ? "component_options" : "make_component", command_params(*form));
  if (done) {
    // Success closes the dialog. After a failure the form stays with what was typed, and the
    // message appears under it.
    form.reset();
  } else {
    form->message = done.error();
  }
}

void glue_choice(kit::Ui& ui, GlueTo& glue_to) {
  // The names stand in the order of the GlueTo values, because the index is cast to the enum and
  // back. A change to one needs the same change to the other.
  static const std::string names[]{"None", "Any", "Horizontal", "Vertical", "Sloped"};
  if (const auto chosen = kit::combo(ui, "Glue to", names, static_cast<std::size_t>(glue_to), {.width = 140})) {
    glue_to = static_cast<GlueTo>(*chosen);
  }
}

void form_rows(kit::Ui& grid, ComponentForm& form) {
  const auto flag = [&](std::string_view label, bool& on, bool enabled) {
    // The empty field name puts the check box in the second column, in line with the other inputs.
    grid.field("",
               [&](kit::Ui& cell) { cell.enabled_if(enabled, [&](kit::Ui& ui) { kit::checkbox(ui, label, on); }); });
  };
  Behavior& behavior = form.behavior;
  form_row(grid, "Definition", form.name);
  form_row(grid, "Description", form.description, {.lines = 2});
  grid.field("Glue to", [&](kit::Ui& cell) { glue_choice(cell, behavior.glue_to); });
  flag("Cut opening", behavior.cut_opening, behavior.glue_to != GlueTo::None);
  flag("Always face camera", behavior.always_face_camera, true);
  flag("Shadows face sun", behavior.shadows_face_sun, behavior.always_face_camera);
  if (form.definition) return;
  grid.field("Axes", [&](kit::Ui& cell) {
    cell.column([&](kit::Ui& choices) {
      kit::radio(choices, "Bounding-box corner (on the face for gluing)", form.world_axes, false);
      kit::radio(choices, "Model axes", form.world_axes, true);
    });
  });
  flag("Replace selection with component", form.replace_selection, true);
}

}  // namespace

void open_component_options(GuiApp& app, DefinitionId id) {
  const ComponentDefinition& definition = app.session.model.definitions.at(id);
  // Copies the values, so edits stay in the form until they are applied. A form already open is
  // replaced, along with its message.
  app.document_state<ComponentDialog>().form = {id, definition.name, definition.description, definition.behavior};
}

void draw_component_dialog(GuiApp& app, kit::Context& context) {
  std::optional<ComponentForm>& form = app.document_state<ComponentDialog>().form;
  // While the window has another modal the dialog is not drawn, but its form is kept and it comes
  // back afterwards.
  if (!form || app.modal) return;
  std::optional<kit::DialogAnswer> answer;
  const char* title = form->definition ? "Component Options" : "Make Component";
  kit::modal(context, "hxd_component_dialog", title, kWidth, [&](kit::Ui& ui) {
    ui.grid("component_dialog_grid", [&](kit::Ui& grid) { form_rows(grid, *form); }, {10, 6});
    if (form->message) kit::label(ui, kit::Text(*form->message).error());
    answer = kit::answer_row(ui, {form->definition ? "Apply" : "Create"}, "Cancel");
  });
  // Both answers wait until the frame is drawn, as they may destroy the form that this function
  // still refers to.
  if (answer == kit::DialogAnswer::Accept) after_drawing(app, apply_form);
  if (answer == kit::DialogAnswer::Decline) {
    after_drawing(app, [](GuiApp& later) { later.document_state<ComponentDialog>() = {}; });
  }
}

UiActions component_dialog_actions() {
  return {{.id = "make_component", .chosen = open_make_component},
          {.id = "component_options", .chosen = open_options_of_choice},
          {.id = "component_attributes", .chosen = open_options_of_choice}};
}

}  // namespace qm::ui
