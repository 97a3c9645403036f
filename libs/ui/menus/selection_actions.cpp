// The engine's commands that the window runs on the selection, without arguments. Their own checks let them run,
// since a caller may name what they act on; from a menu, the ribbon or a toolbar they are offered only when the
// selection holds what they need, so that the user never meets the text that asks a caller for `ids`.

#include "engine/selection.h"
#include "engine/session.h"
#include "ui/app/ui_commands.h"
#include "ui/menus/selection_counts.h"

namespace qm::ui {
namespace {

Refusal needs_anything(const GuiApp& app) {
  return app.session.selection.empty() ? Refusal("nothing selected") : std::nullopt;
}

/// A selected section plane can be deleted too, and so can dimensions and texts.
Refusal needs_anything_to_delete(const GuiApp& app) {
  const Session& session = app.session;
  return selected_section_plane(session) || !session.selected_annotations.empty() ? std::nullopt : needs_anything(app);
}

Refusal needs_a_face(const GuiApp& app) {
  return app.session.selection.faces.empty() ? Refusal("no face selected") : std::nullopt;
}

Refusal needs_an_edge(const GuiApp& app) {
  return app.session.selection.edges.empty() ? Refusal("no edge selected") : std::nullopt;
}

Refusal needs_a_curve(const GuiApp& app) {
  return selection_counts(app).has_curve ? std::nullopt : Refusal("no curve selected");
}

Refusal needs_an_instance(const GuiApp& app) {
  return app.session.selection.instances.empty() ? Refusal("no group or component selected") : std::nullopt;
}

Refusal needs_one_instance(const GuiApp& app) {
  const EntitySet& selection = app.session.selection;
  const bool one = selection.instances.size() == 1 && selection.size() == 1;
  return one ? std::nullopt : Refusal("select one group or component");
}

}  // namespace

UiActions selection_actions() {
  return {
      {.id = "delete", .refusal = needs_anything_to_delete}, {.id = "hide", .refusal = needs_anything},
      {.id = "unhide_selected", .refusal = needs_anything},  {.id = "make_group", .refusal = needs_anything},
      {.id = "reverse_faces", .refusal = needs_a_face},      {.id = "explode", .refusal = needs_an_instance},
      {.id = "lock", .refusal = needs_an_instance},          {.id = "unlock_selected", .refusal = needs_an_instance},
      {.id = "make_unique", .refusal = needs_an_instance},   {.id = "reset_scale", .refusal = needs_an_instance},
      {.id = "edit_group", .refusal = needs_one_instance},   {.id = "explode_curve", .refusal = needs_a_curve},
      {.id = "weld_edges", .refusal = needs_an_edge},
  };
}

}  // namespace qm::ui
