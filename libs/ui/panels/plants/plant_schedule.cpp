// The plant schedule as a CSV file, and the window's side of the other plant commands.

#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/bytes.h"
#include "base/path_text.h"
#include "json/json.h"
#include "ui/app/documents.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/ui_commands.h"

namespace qm::ui {
namespace {

/// The name offered for the file: after the document, "model" when its name is no use.
std::string schedule_file_name(const GuiApp& app) { return suggested_file_name(app, "-plants.csv"); }

/// Writes the schedule to `path`, or to a file that the user chooses. Answers {"path", "rows", "bytes"}.
Outcome export_plant_schedule(GuiApp& app, std::optional<std::string> path) {
  const Json schedule = QM_TRY(try_engine_command(app, "plant_schedule", Json::object()));
  const auto csv = schedule.find("csv");
  const std::string text = csv != schedule.end() && csv->is_string() ? csv->get<std::string>() : "";
  if (!path) path = QM_TRY(choose_file_to_save(app, FileDialogKind::Spreadsheet, schedule_file_name(app)));
  auto written = write_model_to_path(app, *path, bytes_of(text));
  if (!written) {
    set_status(app, fmt::format("Export: {}", written.error()));
    return fail(std::move(written.error()));
  }
  set_status_quiet(app, fmt::format("Exported the plant schedule ({})", path_display_name(*written)));
  return Json{{"path", *written}, {"rows", schedule.value("rows", Json())}, {"bytes", text.size()}};
}

Outcome plant_schedule(GuiApp& app, const Json& params) {
  const auto path = params.is_object() ? params.find("path") : params.end();
  if (!params.is_object() || path == params.end()) return run_engine_command(app, "plant_schedule", params);
  if (!path->is_string()) return fail("`path` must be a text");
  return export_plant_schedule(app, path->get<std::string>());
}

void choose_plant_schedule(GuiApp& app) { (void)export_plant_schedule(app, std::nullopt); }

/// Without arguments it starts the Plant tool, as the menus do; with them the engine plants at once.
Outcome place_plant(GuiApp& app, const Json& params) {
  if (!params.is_null()) return run_engine_command(app, "place_plant", params);
  QM_TRY(start_tool(app, "place_plant"));
  return Json::object();
}

}  // namespace

UiActions plant_actions() {
  return {
      {.id = "plant_schedule", .run = plant_schedule, .chosen = choose_plant_schedule},
      {.id = "place_plant", .run = place_plant},
  };
}

}  // namespace qm::ui
