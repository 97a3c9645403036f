/*
 * Shows the open model's fog settings and sends each change through SettingControls instead of
 * writing to the settings it reads. Distances are stored as fractions and shown as percentages.
 */
#include "ui/app/gui_app.h"
#include "ui/kit/grid_rows.h"
#include "ui/panels/setting_controls.h"

namespace qm::ui {
namespace {

void distance_row(kit::Ui& grid, const SettingControls& controls, std::string_view label, std::string_view key,
                  double fraction) {
  // A stored 0.25 is shown as 25, and a slider moved to 40 is sent as 0.4.
  const auto percent =
      slider_row(grid, label, fraction * 100, {.max = 100, .step = 1, .format = kit::whole_percent_text});
  if (percent) controls.send(key, *percent / 100);
}

void colour_cell(kit::Ui& cell, const SettingControls& controls, const FogSettings& fog) {
  controls.checkbox(cell, "Use background", "use_background", fog.use_background);
  if (const auto colour = picked_colour(cell, "Fog colour", fog.color)) {
    // Both values go in one send, because a picked colour also ends the use of the background.
    controls.send({{"color", {colour->r, colour->g, colour->b}}, {"use_background", false}});
  }
}

}  // namespace

void fog_panel(GuiApp& app, kit::Ui& ui) {
  const FogSettings& fog = app.session.model.rendering.fog;
  const SettingControls controls(app, "fog_settings");
  controls.checkbox(ui, "Display fog", "enabled", fog.enabled);
  ui.grid("fog_grid", [&](kit::Ui& grid) {
    distance_row(grid, controls, "Start", "start", fog.start);
    distance_row(grid, controls, "End", "end", fog.end);
    wrapping_field(grid, "Colour", [&](kit::Ui& cell) { colour_cell(cell, controls, fog); });
  });
}

}  // namespace qm::ui
