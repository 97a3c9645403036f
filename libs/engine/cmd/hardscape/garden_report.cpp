// The garden's bill of quantities, returned or written as CSV.

#include <filesystem>

#include "base/text.h"
#include "engine/command.h"
#include "engine/files/paths.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/garden/quantities.h"

namespace qm {
namespace {

// Starts as an array, so a garden without quantities gives an empty list and not null.
Json rows_json(const std::vector<QuantityRow>& rows) {
  Json out = Json::array();
  for (const QuantityRow& row : rows)
    out.push_back({{"category", row.category},
                   {"item", row.item},
                   {"measure", row.measure},
                   {"quantity", row.quantity},
                   {"unit", row.unit}});
  return out;
}

/// The quantities file beside a model file: Villa.qmo gives Villa-quantities.csv.
std::string default_report_path(const std::string& model_path) {
  std::filesystem::path path(model_path);
  const std::filesystem::path name = path.filename();
  // A path ending in a separator has no file name, and `.` and `..` are folders, so these take the
  // name `garden` instead. Only the last extension is dropped: `plans/Villa.v2.qmo` gives
  // `plans/Villa.v2-quantities.csv`.
  std::string stem = name.empty() || name == "." || name == ".." ? std::string() : name.stem().string();
  // A stem that is not valid UTF-8 is replaced whole. The folder part may still hold such bytes,
  // which is why the finished path goes through lossy_utf8.
  if (stem.empty() || !is_valid_utf8(stem)) stem = "garden";
  path.replace_filename(stem + "-quantities.csv");
  return lossy_utf8(path.string());
}

// The rows are computed once and used for both the JSON and the CSV text, so the two agree.
CommandResult garden_report(Session& session, const Args&) {
  const std::vector<QuantityRow> rows = quantities_report(session.model);
  return Json{{"rows", rows_json(rows)}, {"csv", quantities_csv(rows)}};
}

CommandResult export_garden_report(Session& session, const Args& args) {
  std::string path;
  if (const auto given = QM_TRY(args.optional_text("path"))) {
    // Blanks around a given path are removed. It is used as it stands, with no ending added.
    path = std::string(trim(*given));
  } else {
    if (!session.document_path) return args.invalid("`path` is required until the model has been saved");
    path = default_report_path(*session.document_path);
  }
  // Applies to the default path as well as to a given one.
  if (!is_usable_path(path)) return args.invalid("`path` is not a valid path");
  // Asked before the report is computed, so a session that may not write files is refused without
  // that work.
  QM_TRY(require_file_output(session));
  const std::vector<QuantityRow> rows = quantities_report(session.model);
  QM_TRY(write_file_output(session, path, bytes_of(quantities_csv(rows))));
  // `rows` is a count here, whereas `garden_report` returns the rows themselves.
  return Json{{"path", path}, {"rows", rows.size()}};
}

}  // namespace

CommandList garden_report_commands() {
  return {
      {.id = "garden_report",
       .label = "Quantity Report",
       .menu = {"Tools", "Garden", "Quantity Report"},
       .aliases = {"garden_quantities"},
       .doc = R"({} → {"rows": [{category, item, measure, quantity, unit}], "csv": text} — garden areas per type )"
              "(m²), edging (m), cut and fill (m³), walls (m, m²), steps and ramps",
       .run = garden_report},
      {.id = "export_garden_report",
       .label = "Export Garden Quantities",
       .menu = {"File", "Export", "Garden Quantities"},
       .doc = R"({"path"?: "quantities.csv" (default: next to the model file, <name>-quantities.csv)} — writes the )"
              R"(quantity report as CSV → {"path", "rows"})",
       .run = export_garden_report,
       .writes_files = true},
  };
}

}  // namespace qm
