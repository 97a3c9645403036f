/*
 * Runs the garden_report command, keeps its rows and draws them as a grid. The rows are stored
 * with the geometry revision they were made for; when an open window finds that the model has
 * moved on, it queues show_quantity_report to run after drawing, which replaces rows and revision
 * together. Choosing the menu action runs the same function directly. The export button only
 * passes on to the export_garden_report action.
 */
#include "ui/panels/garden_setup/quantity_report_window.h"

#include <cmath>
#include <cstdint>

#include "model/garden/quantities.h"
#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/kit.h"
#include "ui/menus/dispatch.h"

namespace qm::ui {
namespace {

struct QuantityReportWindow {
  bool open = false;
  /// The report's rows, and the revision of the model's geometry that they tell of.
  Json rows = Json::array();
  std::uint64_t revision = 0;
  // Set while a refresh is queued, so that frames drawn before it runs do not queue another.
  bool refreshing = false;
};

void show_quantity_report(GuiApp& app) {
  QuantityReportWindow& window = app.state<QuantityReportWindow>();
  // Cleared before the command runs, so that a failure does not block later refreshes. A failure
  // also leaves the old rows and revision, and a window that was closed stays closed.
  window.refreshing = false;
  const Outcome answer = run_engine_command(app, "garden_report");
  if (!answer) return;
  window.rows = answer->value("rows", Json::array());
  window.revision = app.session.geometry_revision;
  window.open = true;
}

/// As the CSV file writes it. A quantity that is no number comes as null.
std::string row_quantity_text(const Json& row) {
  // The row is const, so operator[] cannot add a missing key: each row has to carry "quantity", if
  // only as null. Null is handed on as NaN.
  const Json& quantity = row["quantity"];
  return quantity_text(quantity.is_number() ? quantity.get<double>() : std::nan(""), row.value("unit", ""));
}

void report_rows(const Json& rows, kit::Ui& grid) {
  for (const char* key : {"quantity_report.category", "quantity_report.item", "quantity_report.measure",
                          "quantity_report.quantity", "quantity_report.unit"}) {
    kit::label(grid, kit::Text(tr(key)).bold());
  }
  grid.end_row();
  for (const Json& row : rows) {
    kit::label(grid, row.value("category", ""));
    kit::label(grid, row.value("item", ""));
    kit::label(grid, row.value("measure", ""));
    grid.right([&](kit::Ui& cell) { kit::label(cell, row_quantity_text(row)); });
    kit::label(grid, row.value("unit", ""));
    grid.end_row();
  }
}

void quantity_report_body(GuiApp& app, kit::Ui& ui) {
  const QuantityReportWindow& window = app.state<QuantityReportWindow>();
  if (window.rows.empty()) {
    kit::note(ui, tr("quantity_report.empty"));
  } else {
    ui.grid("quantity_rows", [&](kit::Ui& grid) { report_rows(window.rows, grid); }, {14, 4});
  }
  kit::separator(ui);
  if (kit::button(ui, tr_label("export_garden_report", "Export Garden Quantities…")).clicked) {
    // Deferred like the refresh, as choosing a file should not happen in the middle of drawing.
    choose_after_drawing(app, "export_garden_report");
  }
}

}  // namespace

void draw_quantity_report_window(GuiApp& app, kit::Context& context) {
  QuantityReportWindow& window = app.state<QuantityReportWindow>();
  if (window.open && window.revision != app.session.geometry_revision && !window.refreshing) {
    window.refreshing = true;
    after_drawing(app, show_quantity_report);
  }
  kit::window(context, "Quantity Report", tr_label("garden_report", "Quantity Report"), window.open, {.width = 460},
              [&](kit::Ui& ui) { quantity_report_body(app, ui); });
}

UiActions quantity_report_actions() { return {{.id = "garden_report", .chosen = show_quantity_report}}; }

}  // namespace qm::ui
