// Plants: the garden time, what of the plants shows, the schedule, and the library from which the Plant tool plants.

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "engine/results.h"
#include "engine/session.h"
#include "model/core/tags.h"
#include "model/garden/garden_words.h"
#include "model/garden/plant_counts.h"
#include "model/garden/plant_definitions.h"
#include "model/garden/plant_growth.h"
#include "ui/app/after_drawing.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/menus/dispatch.h"
#include "ui/panels/plants/plant_list.h"
#include "ui/panels/plants/planting_size.h"

namespace qm::ui {
namespace {

// Draws the garden time, the plant display switches, the species list and the planting size, and
// passes what the user does on as commands. The time and display rows write to one shared request,
// so a later control replaces an earlier one in the same frame. That request, or a plant picked
// from the list, is carried out only after drawing, which keeps the session unchanged while the
// rows still read it. The planting size row queues its command by itself, apart from the request.
constexpr double kMaxSliderYears = 50;

struct PlantsPanel {
  PlantFilters filters;
};

/// What the plants cost to count; moves only with the model.
struct PlantCount {
  // Keyed by the session's geometry revision.
  Cached<std::uint64_t> count;
};

/// A command of the panel's own controls; the last one of a frame is run.
struct PendingCommand {
  std::string id;
  Json params;
};

// Carries no data: its presence in the request says that the schedule button was clicked.
struct ScheduleRequest {};

using PanelRequest = std::variant<std::monostate, PendingCommand, ScheduleRequest>;

// `without_tag` is the answer for a model that has no such tag yet. With it, plants count as shown
// and plan symbols as hidden until their tags exist.
bool tag_shown(const Tags& tags, std::string_view name, bool without_tag) {
  const std::optional<TagId> tag = find_tag(tags, name);
  return tag ? tag_visible(tags, *tag) : without_tag;
}

void time_rows(GuiApp& app, kit::Ui& ui, PanelRequest& request) {
  const Model& model = app.session.model;
  // The finite test has to come first, because std::clamp would let a NaN through. An infinite
  // value becomes 0 here, while 250 becomes 200.
  const double years = std::isfinite(model.garden_time.years) ? std::clamp(model.garden_time.years, 0.0, 200.0) : 0;
  const int month = std::clamp<int>(model.garden_time.month, 1, 12);

  kit::label(ui, kit::Text("Garden time").bold());
  ui.row([&](kit::Ui& row) {
    kit::label(row, "Years");
    double value = years;
    const kit::SliderOptions options{.max = kMaxSliderYears,
                                     .step = 1,
                                     .format = [](double v) { return fmt::format("{:.0f}", v); },
                                     .width = kit::kFill};
    // Only a finished edit makes a request, so dragging the slider does not send a command for
    // each step.
    if (kit::slider(row, "Years", value, options).committed) {
      request = PendingCommand{"garden_time", {{"years", number_to_json(std::round(value))}}};
    }
  });
  ui.wrapping_row([&](kit::Ui& row) {
    kit::label(row, "Month");
    kit::combo(row, "Month", month_name(month),
               [&](kit::Ui& list) {
                 for (int i = 1; i <= 12; ++i) {
                   if (kit::selectable(list, month_name(i), i == month)) {
                     request = PendingCommand{"garden_time", {{"month", i}}};
                   }
                 }
               },
               {.width = 110});
    // The drop-down shows the calendar month, but the season comes from season_month, which takes
    // the model's location into account too.
    const int season = season_of_month(season_month(model.garden_time, model.rendering.location));
    kit::label(row, kit::Text(season_word(season)).weak());
  });
}

void display_rows(GuiApp& app, kit::Ui& ui, PanelRequest& request) {
  const Tags& tags = app.session.model.tags;
  ui.wrapping_row([&](kit::Ui& row) {
    bool plants = tag_shown(tags, kPlantsTag, true);
    if (kit::checkbox(row, "3D plants", plants).changed) {
      request = PendingCommand{"plant_display", {{"plants", plants}}};
    }
    bool symbols = tag_shown(tags, kPlantSymbolsTag, false);
    if (kit::checkbox(row, "Plan symbols", symbols).changed) {
      request = PendingCommand{"plant_display", {{"symbols", symbols}}};
    }
  });
  // The tally and the count are made only when the geometry revision has moved, not in each frame.
  const std::uint64_t count = app.document_state<PlantCount>().count.get(app.session.geometry_revision, [&] {
    return count_plant_instances(app.session.model, placement_tally(app.session));
  });
  ui.wrapping_row([&](kit::Ui& row) {
    kit::label(row, kit::Text(fmt::format("{} plant(s) in the model", count)).weak());
    if (kit::button(row, "Schedule…", {.enabled = count != 0}).tooltip("Export the plant schedule (CSV)").clicked) {
      request = ScheduleRequest{};
    }
  });
}

/// The size the Plant tool plants at, when it has a species of the library.
void plant_at_row(GuiApp& app, kit::Ui& ui) {
  const Session& session = app.session;
  const PlantRecord* species = session.plant_choice ? find_plant(*session.plant_choice) : nullptr;
  if (!species) return;
  const PlantToolSize& chosen = session.plant_tool_size;
  // A height or spread the user has not set is filled in from the species. If that gives no size,
  // the species' usual planting size is shown.
  const PlantSize shown = complete_plant_size(*species, chosen.height, chosen.spread).value_or(planting_size(*species));
  const Json planted = number_to_json(session.plant_tool_planted);
  std::optional<Json> choice;
  ui.wrapping_row([&](kit::Ui& row) {
    kit::label(row, "Plant at");
    if (const auto edit = planting_size_editor(row, "plant_at", shown)) {
      Json params{{"species", species->id}, {"planted", planted}};
      // Sends the edited field with its new value and the other one only if the user had set it
      // before. With a chosen height of 2.5 and the spread edited to 1.5, the command gets "2.5m"
      // and "1.5m". With no chosen height, only the spread is sent, so a height that was merely
      // filled in does not become a choice.
      const auto keep = [&](SizeField field, std::optional<double> value) {
        if (edit->field == field) {
          params[size_field_key(field)] = metres_text(edit->value);
        } else if (value) {
          params[size_field_key(field)] = metres_text(*value);
        }
      };
      keep(SizeField::Height, chosen.height);
      keep(SizeField::Spread, chosen.spread);
      choice = std::move(params);
    }
    // Offered only while a size has been set. Its command names neither height nor spread, which
    // is how the choice goes back to the usual size; the planting time is kept.
    if ((chosen.height || chosen.spread) &&
        kit::button(row, "Usual", {.style = kit::ButtonStyle::Small}).tooltip("The usual nursery size").clicked) {
      choice = Json{{"species", species->id}, {"planted", planted}};
    }
  });
  if (choice) run_after_drawing(app, "choose_plant", std::move(*choice));
}

// The tool starts only if the species was accepted, so a failed choice does not leave the user
// planting something else.
void pick_plant(GuiApp& app, const std::string& species) {
  if (run_command(app, "choose_plant", {{"species", species}})) run_menu_command(app, "place_plant");
}

}  // namespace

void plants_panel(GuiApp& app, kit::Ui& ui) {
  PanelRequest request;
  time_rows(app, ui, request);
  display_rows(app, ui, request);
  kit::separator(ui);

  PlantFilters& filters = app.state<PlantsPanel>().filters;
  draw_plant_filters(ui, filters);
  const Model& model = app.session.model;
  const int month = season_month(model.garden_time, model.rendering.location);
  const std::optional<std::string> picked = draw_plant_list(ui, filters, month, app.session.plant_choice);
  plant_at_row(app, ui);

  // One of these runs per frame: a picked plant goes before the schedule, and the schedule before
  // a pending command. With no request, nothing is queued.
  if (picked) {
    after_drawing(app, [species = *picked](GuiApp& later) { pick_plant(later, species); });
  } else if (std::holds_alternative<ScheduleRequest>(request)) {
    choose_after_drawing(app, "plant_schedule");
  } else if (auto* command = std::get_if<PendingCommand>(&request)) {
    run_after_drawing(app, std::move(command->id), std::move(command->params));
  }
}

}  // namespace qm::ui
