/*
 * Draws the part of Entity Info that belongs to one group or component: rows for its names,
 * position, scale and glue, then its flags, description and buttons below the grid. Both entry
 * points look the instance up in the open context and its definition in the model, so the id must
 * exist there. Nothing is changed while drawing: edits are sent as commands that run afterwards.
 * Groups get fewer rows and buttons than components.
 */
#include "ui/panels/entity_info/instance_info.h"

#include "engine/edit_context.h"
#include "engine/results.h"
#include "model/view/length_format.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/grid_rows.h"
#include "ui/kit/kit.h"
#include "ui/panels/components/component_dialog.h"
#include "ui/panels/instance_count.h"
#include "ui/panels/setting_controls.h"

namespace qm::ui {
namespace {

std::string position_text(const Units& units, const Vec3& origin) {
  const auto text = [&](double inches) { return format_length_with_units(units, inches); };
  return fmt::format("{}, {}, {}", text(origin.x), text(origin.y), text(origin.z));
}

std::string scale_text(const Mat4& transform) {
  // The length of each transformed axis is its scale, whatever the rotation: an x axis turned to
  // (0, 2, 0) reads 2.000. Lengths have no sign, so a mirrored axis reads as positive.
  const auto factor = [&](int axis) { return length(transform.axis(axis)); };
  return fmt::format("{:.3f}, {:.3f}, {:.3f}", factor(0), factor(1), factor(2));
}

// The opening and the face are added only where they apply, the face by its id.
std::string glue_text(const Behavior& behavior, std::optional<FaceId> face) {
  std::string text(word_of(behavior.glue_to));
  if (behavior.cut_opening) text += ", cuts opening";
  if (face) text += fmt::format(" — glued ({})", *face);
  return text;
}

void flag_boxes(GuiApp& app, kit::Ui& row, InstanceId id, const ComponentInstance& instance) {
  // The id is given once for both boxes, so that they act on this instance.
  const SettingControls controls(app, "set_instance", {{"id", id}});
  controls.checkbox(row, "Hidden", "hidden", instance.hidden);
  controls.checkbox(row, "Locked", "locked", instance.locked);
}

}  // namespace

void instance_info_rows(GuiApp& app, kit::Ui& grid, InstanceId id) {
  const Model& model = app.session.model;
  const ComponentInstance& instance = open_entities(app.session).instances.at(id);
  const ComponentDefinition& definition = model.definitions.at(instance.definition);

  // Each instance has fields of its own, so that what was typed for one can never be given to the next.
  const kit::Id fields = kit::Id("hxd_instance_info").with(app.session.document_generation);
  // The definition is part of the scope as well, so an instance that passes to another definition
  // also starts with new fields.
  grid.scope(fields.with(instance.definition.value).with(id.value), [&](kit::Ui&) {
    if (const auto name = name_row(grid, "Instance", instance.name, "(unnamed)")) {
      run_after_drawing(app, "set_instance", {{"id", id}, {"name", *name}});
    }
    // This leaves only the scope's function; the rows after it are still drawn for a group. A
    // group's definition name is not offered.
    if (definition.is_group) return;
    // An instance may be left without a name, but an empty name for a definition is dropped here.
    if (const auto name = name_row(grid, "Definition", definition.name); name && !name->empty()) {
      run_after_drawing(app, "component_options", {{"definition", instance.definition}, {"name", *name}});
    }
  });
  if (!definition.is_group) fact_row(grid, "Instances", std::to_string(instance_count(app, instance.definition)));
  fact_row(grid, "Position", position_text(model.units, instance.transform.translation()));
  fact_row(grid, "Scale", scale_text(instance.transform));
  if (!definition.is_group) fact_row(grid, "Glue to", glue_text(definition.behavior, instance.glued_to));
}

void instance_info_controls(GuiApp& app, kit::Ui& ui, InstanceId id) {
  const ComponentInstance& instance = open_entities(app.session).instances.at(id);
  const ComponentDefinition& definition = app.session.model.definitions.at(instance.definition);

  ui.wrapping_row([&](kit::Ui& row) { flag_boxes(app, row, id, instance); });
  if (!definition.description.empty()) kit::note(ui, definition.description);
  ui.wrapping_row([&](kit::Ui& row) {
    const auto offer = [&](std::string_view label, const char* command, bool enabled) {
      // The id goes along as a list of one, so the command does not depend on the selection.
      if (kit::button(row, label, {.enabled = enabled})) run_after_drawing(app, command, {{"ids", Json::array({id})}});
    };
    // With a single instance there is nothing to part from, so the button is shown but disabled.
    if (!definition.is_group) offer("Make Unique", "make_unique", instance_count(app, instance.definition) > 1);
    offer("Reset Scale", "reset_scale", true);
    if (!definition.is_group && kit::button(row, "Options…")) open_component_options(app, instance.definition);
  });
}

}  // namespace qm::ui
