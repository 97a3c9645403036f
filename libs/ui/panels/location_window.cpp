/*
 * Edits the model's geographic position in a per-document copy and leaves the model alone until OK
 * is pressed. Opening fills the copy from the model, each frame draws it, and OK queues the
 * submission for after drawing, which turns the text into parameters for one engine command. A
 * single table of rows drives the filling, drawing and reading of the numbers, so all three keep
 * the same order.
 */
#include "ui/panels/location_window.h"

#include <array>

#include <fmt/format.h>

#include "base/number_text.h"
#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/grid_rows.h"
#include "ui/kit/labels.h"
#include "ui/kit/windows.h"

namespace qm::ui {
namespace {

struct NumberRow {
  std::string_view label;
  std::string_view key;
  double GeoLocation::*member;
  int decimals;

  std::string text_of(const GeoLocation& place) const { return fixed_text(place.*member, decimals); }
};

constexpr std::array<NumberRow, 4> kNumberRows{{
    {"Latitude (° N)", "latitude", &GeoLocation::latitude, 4},
    {"Longitude (° E)", "longitude", &GeoLocation::longitude, 4},
    {"North angle (°)", "north_angle", &GeoLocation::north_angle, 1},
    {"Time zone (h from UTC)", "time_zone", &GeoLocation::time_zone, 1},
}};

struct LocationForm {
  bool open = false;
  // The values at the time of opening, needed to tell an untouched field from an edited one.
  GeoLocation filled_from;
  std::array<std::string, kNumberRows.size()> numbers;
  std::string name;
  std::string problem;  ///< Why the last OK was refused, shown in the window.
};

Result<Json> location_params(const LocationForm& form) {
  Json params{{"name", form.name}};
  for (std::size_t i = 0; i < kNumberRows.size(); ++i) {
    const NumberRow& row = kNumberRows[i];
    // A number that was left alone keeps the digits that its field does not show.
    const bool untouched = form.numbers[i] == row.text_of(form.filled_from);
    // A latitude of 48.85841 shows as 48.8584. If that text is unchanged, 48.85841 is sent and not
    // the shorter figure.
    const auto number = untouched ? form.filled_from.*row.member : kit::parse_form_number(form.numbers[i]);
    if (!number) return fail(fmt::format("{} must be a number", row.label));
    params[row.key] = *number;
  }
  return params;
}

void submit(GuiApp& app) {
  auto& form = app.document_state<LocationForm>();
  const Result<Json> params = location_params(form);
  if (!params) {
    form.problem = params.error();
    return;
  }
  const Outcome added = run_engine_command_in_dialog(app, "add_location", *params);
  // A refusal leaves the window open with the typed text intact, so it can be corrected and sent
  // again.
  form.problem = added ? "" : added.error();
  if (added) form.open = false;
}

}  // namespace

void open_location_form(GuiApp& app) {
  const GeoLocation& place = app.session.model.rendering.location;
  auto& form = app.document_state<LocationForm>();
  // Assigning the whole form also clears the problem left by an earlier refusal.
  form = {.open = true, .filled_from = place, .numbers = {}, .name = place.name};
  for (std::size_t i = 0; i < kNumberRows.size(); ++i) form.numbers[i] = kNumberRows[i].text_of(place);
}

void draw_location_window(GuiApp& app, kit::Context& context) {
  auto& form = app.document_state<LocationForm>();
  kit::window(context, "hxd_location", "Add Location", form.open, {.width = 370}, [&](kit::Ui& ui) {
    ui.grid("geo_grid", [&](kit::Ui& grid) {
      for (std::size_t i = 0; i < kNumberRows.size(); ++i) form_row(grid, kNumberRows[i].label, form.numbers[i]);
      form_row(grid, "Name", form.name);
    });
    if (!form.problem.empty()) kit::label(ui, kit::Text(form.problem).error());
    if (kit::dialog_buttons(ui, {{"OK"}})) after_drawing(app, submit);
  });
}

UiActions location_actions() { return {{.id = "add_location", .chosen = open_location_form}}; }

}  // namespace qm::ui
