/*
 * Converts a model file by opening it and saving it under another name, with the output format
 * taken from that name. Options are checked before the input is opened.
 */
#include "cli/option_values.h"
#include "cli/saving.h"
#include "mcp/model_files.h"

namespace qm {
namespace {

constexpr const char* kUsage = R"(quillmere-cli convert IN OUT [--unit U] [--ascii]

Read any importable format (.qmo, .dae, .obj, .stl, .glb, .gltf, .skp, .3ds, .dxf, .kmz) and write any
export format (.qmo, .dae, .obj + .mtl, .stl, .glb, .3ds, .dxf, .kmz, .png) chosen by OUT's extension.
--unit sets the unit of unit-less formats on both sides (STL defaults to mm, OBJ to m, 3DS and DXF
to in); --ascii writes ASCII STL.)";

CliOutcome convert(const ParsedArgs& args) {
  if (args.positionals.size() != 2) return usage_error("convert needs IN and OUT");
  const auto unit = QM_TRY(unit_option(args));
  const mcp::OpenedModel opened = QM_TRY(mcp::open_model_file(args.positionals[0], unit));
  // Warnings go to stderr, which keeps stdout to the "wrote" lines, and they come before saving so
  // that they are seen even if saving fails.
  for (const std::string& warning : opened.warnings) print_stderr_line("quillmere-cli: warning: " + warning);
  // The same unit serves reading and writing; left empty, each side falls back to its format's
  // default.
  return save_and_report(opened.model, args.positionals[1], unit, args.has_flag("--ascii"));
}

}  // namespace

Subcommand convert_subcommand() {
  return {.name = "convert", .usage = kUsage, .value_options = {"--unit"}, .flags = {"--ascii"}, .run = convert};
}

}  // namespace qm
