/*
 * Exports a model and reports the files written. One export may write several, and the names are
 * printed after it has finished, so a failure while printing leaves the files in place.
 */
#include "cli/saving.h"

#include "mcp/file_access.h"
#include "mcp/model_files.h"

namespace qm {

CliOutcome save_and_report(const Model& model, const std::string& path, std::optional<LengthUnit> unit, bool ascii) {
  const mcp::OutputOptions options{.unit = unit, .ascii = ascii, .image = {.zoom_extents = true}};
  const auto written = QM_TRY(mcp::export_model_file(model, path, options, mcp::write_output_file));
  for (const std::string& file : written) QM_TRY(print_stdout_line("wrote " + file));
  return {};
}

}  // namespace qm
