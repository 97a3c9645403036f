/*
 * Draws a window that edits the model's length unit and precision and counts what the model holds.
 * The values are read afresh from the session's model on each draw, and an edit is queued as a
 * "units" command that runs after drawing, so the model does not change under the frame being
 * drawn. Whether the window is open is kept in the app's state, which the "model_info" action
 * sets.
 */
#include "ui/dialogs/model_info_window.h"

#include <algorithm>

#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/dialogs/unit_names.h"
#include "ui/kit/kit.h"

namespace qm::ui {
namespace {

struct ModelInfoWindow {
  bool open = false;
};

void units_combo(GuiApp& app, kit::Ui& ui) {
  const LengthUnit current = app.session.model.units.length;
  // The closed box shows the symbol, the list below it the names. The result of the search is used
  // unchecked, so `kUnitNames` must have an entry for each unit a model can have.
  kit::combo(ui, "units_combo", std::ranges::find(kUnitNames, current, &UnitName::unit)->symbol, [&](kit::Ui& list) {
    for (const UnitName& choice : kUnitNames) {
      if (kit::selectable(list, choice.name, choice.unit == current)) {
        run_after_drawing(app, "units", {{"length", choice.name}});
      }
    }
  });
}

void precision_field(GuiApp& app, kit::Ui& ui) {
  int precision = app.session.model.units.precision;
  // The field edits a local copy, so the model keeps its old precision until the edit is
  // committed.
  if (kit::drag_value(ui, "precision", precision, {.min = 0, .max = kMaxPrecision, .speed = 0.05}).committed) {
    run_after_drawing(app, "units", {{"precision", precision}});
  }
}

void model_info_body(GuiApp& app, kit::Ui& grid) {
  grid.field(tr("model_info.units"), [&](kit::Ui& cell) { units_combo(app, cell); });
  grid.field(tr("model_info.precision"), [&](kit::Ui& cell) { precision_field(app, cell); });

  const Model& model = app.session.model;
  // The first four counts cover the root alone: what lies inside a definition is not added,
  // however often it is placed.
  const std::pair<std::string_view, std::size_t> counts[]{
      {"vertices", model.root.vertices.size()},
      {"edges", model.root.edges.size()},
      {"faces", model.root.faces.size()},
      {"instances", model.root.instances.size()},
      {"definitions", model.definitions.size()},
      {"tags", model.tags.tags.size()},
      {"materials", model.materials.materials.size()},
  };
  for (const auto& count : counts) {
    grid.field(count.first, [&](kit::Ui& cell) { kit::label(cell, std::to_string(count.second)); });
  }
}

}  // namespace

void draw_model_info_window(GuiApp& app, kit::Context& context) {
  kit::window(context, "Model Info", tr_label("model_info", "Model Info"), app.state<ModelInfoWindow>().open,
              {.width = 360},
              [&](kit::Ui& ui) { ui.grid("model_info_grid", [&](kit::Ui& grid) { model_info_body(app, grid); }); });
}

bool model_info_window_open(const GuiApp& app) { return app.state<ModelInfoWindow>().open; }

UiActions model_info_actions() {
  return {{.id = "model_info", .chosen = [](GuiApp& app) { app.state<ModelInfoWindow>().open = true; }}};
}

}  // namespace qm::ui
