// Garden projects: making one, and the checklist of the steps from a site to its plan sheet.

#include "base/text.h"
#include "engine/command.h"
#include "engine/lengths.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/garden/garden_project.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Limits how much of an unknown unit's text is repeated in the error message.
constexpr std::size_t kMaxEchoedUnitChars = 20;

// The checklist is worked out from the model on each call and no progress is stored, so all three
// commands report the current state. `command` is null for a step without one, so the key is
// present in each entry.
Json garden_checklist_json(const Model& model) {
  Json steps = Json::array();
  std::size_t done = 0;
  const std::vector<GardenStep> rows = garden_setup_steps(model);
  for (const GardenStep& step : rows) {
    done += step.done ? 1 : 0;
    steps.push_back({{"id", step.id},
                     {"title", step.title},
                     {"done", step.done},
                     {"available", step.available},
                     {"command", step.command ? Json(*step.command) : Json(nullptr)}});
  }
  return {{"garden", is_garden_project(model)}, {"steps", steps}, {"done", done}, {"total", rows.size()}};
}

/// A top plan view of the first 24 metres of the garden.
Camera garden_plan_camera() {
  // Half of the 24 metres, so the view is centred on that square. The eye looks straight down from
  // 100 m, hence `up` is the y axis: z would be parallel to the line of sight. The view height of
  // 30 m is 6 m more than the square needs.
  const double middle = 12 * kInchesPerMeter;
  return {.eye = {middle, middle, 100 * kInchesPerMeter},
          .target = {middle, middle, 0},
          .up = {0, 1, 0},
          .projection = Projection::Parallel,
          .ortho_height = 30 * kInchesPerMeter};
}

CommandResult new_garden(Session& session, const Args& args) {
  // Metres apply when `units` is absent. Text that is not a known unit is refused before anything
  // is built.
  LengthUnit unit = LengthUnit::Meter;
  if (const auto text = QM_TRY(args.optional_text("units"))) {
    const auto parsed = parse_unit(*text);
    if (!parsed) return args.invalid("unknown unit `{}`", first_chars(*text, kMaxEchoedUnitChars));
    unit = *parsed;
  }
  // The garden is built as a separate model and put in place only when its tags and marker have
  // succeeded, so a failure on the way leaves the open document untouched.
  Model garden;
  garden.units.length = unit;
  QM_TRY(add_garden_tags(garden));
  QM_TRY(set_garden_marker(garden));
  garden.camera = garden_plan_camera();
  replace_document(session, std::move(garden));
  // Read from the session, since `garden` has been moved from by now.
  return garden_checklist_json(session.model);
}

CommandResult garden_init(Session& session, const Args&) {
  // Works on the open model itself and leaves its units and camera alone, unlike `new_garden`,
  // which sets both on a fresh model.
  Model& model = model_mut(session);
  QM_TRY(add_garden_tags(model));
  QM_TRY(set_garden_marker(model));
  return garden_checklist_json(model);
}

CommandResult garden_setup(Session& session, const Args&) { return garden_checklist_json(session.model); }

}  // namespace

// Only `garden_init` is marked as changing the model: `new_garden` replaces the whole document,
// and `garden_setup` just reads.
CommandList garden_setup_commands() {
  return {
      {.id = "new_garden",
       .label = "New Garden",
       .doc = R"({"units"?: "m" | "cm" | "mm" | "ft" | "in" (default "m")} — an empty garden model: the garden tags )"
              "(Site, Existing, Terrain, Zones, Hardscape, Planting, Annotations), a top plan view in parallel "
              "projection, marked as a garden project; clears history → the checklist (as `garden_setup`)",
       .run = new_garden},
      {.id = "garden_init",
       .label = "Make Garden Project",
       .doc = "{} — makes the open model a garden project without clearing it: adds the garden tags it lacks and the "
              "garden marker → the checklist (as `garden_setup`)",
       .run = garden_init,
       .changes_model = true},
      {.id = "garden_setup",
       .label = "Garden Setup",
       .doc = R"({} → {"garden": bool (a garden project), "steps": [{"id", "title", "done", "available", )"
              R"("command"?}], "done", "total"} — the Garden Setup checklist, derived from the model )"
              "(docs/garden-start.md)",
       .run = garden_setup},
  };
}

}  // namespace qm
