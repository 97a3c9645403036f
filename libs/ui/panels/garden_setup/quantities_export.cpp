// The garden quantities as a CSV file that the user places, as the plant schedule is.

#include <string>

#include <fmt/format.h>

#include "base/path_text.h"
#include "ui/app/documents.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/ui_commands.h"

namespace qm::ui {
namespace {

/// The name offered for the file: after the document, "garden" when its name is no use, as the engine names it.
std::string quantities_file_name(const GuiApp& app) {
  return document_name_stem(app, "garden").append("-quantities.csv");
}

void choose_garden_quantities(GuiApp& app) {
  const auto path = choose_file_to_save(app, FileDialogKind::Spreadsheet, quantities_file_name(app));
  if (!path) return;
  if (run_engine_command(app, "export_garden_report", {{"path", *path}})) {
    set_status_quiet(app, fmt::format("Exported the garden quantities ({})", path_display_name(*path)));
  }
}

}  // namespace

UiActions garden_quantities_actions() { return {{.id = "export_garden_report", .chosen = choose_garden_quantities}}; }

}  // namespace qm::ui
