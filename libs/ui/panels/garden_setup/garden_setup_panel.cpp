// Garden Setup: the nine steps from a site to its plan sheet, each with the button that starts it, and the zones.

#include <algorithm>

#include "model/core/tags.h"
#include "model/garden/garden_project.h"
#include "ui/app/after_drawing.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/menus/dispatch.h"
#include "ui/panels/garden_setup/zones_table.h"

namespace qm::ui {
namespace {

/// What the panel shows of the model, made again only when the model changes.
struct SetupFacts {
  bool garden = false;
  std::vector<GardenStep> steps;
  std::vector<ZoneRow> zones;
};

struct GardenSetupPanel {
  RootTally tally;
  Cached<SetupFacts> facts;
};

/// A step's button asks for its command, drawn on its tag when it has one.
struct StepRequest {
  std::optional<std::string_view> tag;
  std::string command;
};

/// The command that the step's button runs: some steps open the window in which the step is done.
std::string start_command(std::string_view command) {
  if (command == "plan_sheet") return "plan_sheet_window";
  if (command == "garden_design") return "design_window";
  if (command == "map_capture") return "site_from_map";
  return std::string(command);
}

std::optional<std::string_view> step_tag(std::string_view step) {
  if (step == "zones") return "Zones";
  if (step == "ground") return "Terrain";
  if (step == "existing") return "Existing";
  return std::nullopt;
}

/// Copies the step's request into `pending` when it is pressed; it reads "Again" once the step is done.
void garden_step_button(kit::Ui& ui, bool done, const StepRequest& request, std::optional<StepRequest>& pending) {
  const std::string_view label = tr(done ? "garden_setup.again" : "garden_setup.start");
  if (kit::button(ui, label, {.style = kit::ButtonStyle::Small}).clicked) pending = request;
}

void step_row(kit::Ui& ui, std::size_t number, const GardenStep& step, std::optional<StepRequest>& pending) {
  const kit::Palette& palette = ui.palette();
  const std::string key = fmt::format("garden_setup.step_{}", step.id);
  ui.row([&](kit::Ui& row) {
    if (step.available && step.command) {
      row.right([&](kit::Ui& end) {
        garden_step_button(end, step.done, {step_tag(step.id), start_command(*step.command)}, pending);
      });
    }
    const kit::Text mark = step.done        ? kit::Text("✔").bold().in(palette.success)
                           : step.available ? kit::Text("○").bold().secondary()
                                            : kit::Text("–").bold().weak();
    kit::label(row, mark);
    // The title wraps beside the button rather than being cut short.
    const std::string title = fmt::format("{}. {}", number, tr(key));
    row.column(row.available_width(), [&](kit::Ui& column) {
      kit::label(column, step.available ? kit::Text(title).bold() : kit::Text(title).weak());
    });
  });
  const std::string hint = fmt::format("garden_setup.{}_{}", step.available ? "hint" : "later", step.id);
  kit::label(ui, step.available ? kit::Text(tr(hint)).secondary() : kit::Text(tr(hint)).weak());
}

void extra_buttons(kit::Ui& ui, const GardenStep& step, std::optional<StepRequest>& pending) {
  const auto offer = [&](std::string_view label, std::string_view hint, std::string command) {
    if (kit::button(ui, tr(label), {.style = kit::ButtonStyle::Small}).tooltip(tr(hint)).clicked) {
      pending = StepRequest{std::nullopt, std::move(command)};
    }
  };
  if (step.id == "base_drawing" && !step.done) {
    offer("garden_setup.own_image", "garden_setup.own_image_hint", "import_base_drawing");
  }
  if (step.id == "existing")
    offer("garden_setup.tree_to_keep", "garden_setup.tree_to_keep_hint", "existing_tree_window");
}

/// The step's tool starts with its tag active; a model without the tag gets the garden tags first.
void start_step(GuiApp& app, const StepRequest& request) {
  if (request.tag) {
    if (!find_tag(app.session.model.tags, *request.tag)) (void)try_engine_command(app, "garden_init", Json::object());
    if (!run_command(app, "tag_active", {{"tag", *request.tag}})) return;
    set_status_quiet(app, tr_args("garden_setup.drawing_on", {{"tag", *request.tag}}));
  }
  run_menu_command(app, request.command);
}

}  // namespace

void garden_setup_panel(GuiApp& app, kit::Ui& ui) {
  GardenSetupPanel& panel = app.document_state<GardenSetupPanel>();
  const SetupFacts& facts = panel.facts.get(app.session.geometry_revision, [&] {
    const Model& model = app.session.model;
    panel.tally.update(model);
    return SetupFacts{is_garden_project(model), garden_setup_steps(model, panel.tally), zone_rows(model, panel.tally)};
  });
  const std::size_t done = std::ranges::count(facts.steps, true, &GardenStep::done);
  const std::size_t total = facts.steps.size();

  bool make_garden = false;
  if (!facts.garden) {
    kit::label(ui, kit::Text(tr("garden_setup.not_garden")).secondary());
    ui.row([&](kit::Ui& row) {
      make_garden =
          kit::button(row, tr("garden_setup.make_garden")).tooltip(tr("garden_setup.make_garden_hint")).clicked;
    });
    kit::separator(ui);
  }
  kit::label(ui, kit::Text(tr_args("garden_setup.progress", {{"done", done}, {"total", total}})).bold());
  kit::progress_bar(ui, static_cast<double>(done) / static_cast<double>(std::max<std::size_t>(total, 1)));
  ui.space(6);

  std::optional<StepRequest> request;
  std::optional<ZoneCommand> zone_command;
  for (std::size_t i = 0; i < facts.steps.size(); ++i) {
    const GardenStep& step = facts.steps[i];
    step_row(ui, i + 1, step, request);
    extra_buttons(ui, step, request);
    if (step.id == "zones" && !facts.zones.empty()) {
      ui.indent([&](kit::Ui& zones) {
        zones.set_spacing({6, 2});
        zone_area_table(zones, facts.zones, zone_command);
      });
    }
    ui.space(3);
  }

  if (zone_command) run_after_drawing(app, std::move(zone_command->id), std::move(zone_command->params));
  if (make_garden) run_after_drawing(app, "garden_init", Json::object());
  if (request) after_drawing(app, [request = *request](GuiApp& later) { start_step(later, request); });
}

}  // namespace qm::ui
