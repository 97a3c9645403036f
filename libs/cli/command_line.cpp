/*
 * Turns the program's arguments into one subcommand run and an exit status. run_command_line
 * passes them to dispatch, which answers help and version requests itself and otherwise looks the
 * first word up in kSubcommands. perform then takes the remaining arguments through screening,
 * parsing and the run. A failure travels back up as a CliError, and run_command_line alone turns
 * it into stderr text and a status.
 */
#include "cli/command_line.h"

#include <utility>

#include "base/version.h"
#include "cli/subcommand.h"

namespace qm {
namespace {

// Goes to stdout when help is asked for, but to stderr when the command is missing, so that a pipe
// reading stdout doesn't take it for a result.
constexpr std::string_view kUsage = R"(quillmere-cli — headless Quillmere

usage:
  quillmere-cli commands                          the command registry as JSON
  quillmere-cli info FILE [--json] [--unit U]     summary of a model file
  quillmere-cli convert IN OUT [--unit U] [--ascii]
                                                convert between formats (by extension)
  quillmere-cli export FILE OUT.png [IMAGE OPTIONS]
                                                render a model to a PNG
  quillmere-cli render [FILE | --sample] OUT.png|.hdr|.exr [--quality Q] [--samples N] [--denoise] …
                                                path-trace a photo (PNG, or linear HDR/EXR)
  quillmere-cli animation FILE OUT.png [--fps N] [--max-frames N] [--loop] [IMAGE OPTIONS]
                                                export the scene animation as PNG frames
                                                (OUT_0001.png, OUT_0002.png, …)
  quillmere-cli run [FILE | --sample] --script SCRIPT [--out OUT] [--export OUT.png]
                  [--keep-going] [IMAGE OPTIONS]
                                                run a script (lines of command/tool/pointer/vcb)
  quillmere-cli extension [FILE | --sample] (--dir EXT_DIR | --script SCRIPT.rhai) [--invoke CMD [--params JSON]]
                  [--out OUT] [--export OUT.png] [IMAGE OPTIONS]
                                                load an extension and run one of its commands, or a console script
  quillmere-cli sample [--out FILE] [--big N]     write the sample house (or an N×N grid of boxes)
  quillmere-cli mcp [--connect HOST:PORT] [--root DIR]
                                                MCP server on stdio
  quillmere-cli --version | --help
  quillmere-cli COMMAND --help                    help for one command

formats: .qmo (native), .dae, .obj (+.mtl), .stl, .glb, .3ds, .dxf, .kmz read and written; .gltf, .skp
read; .png rendered.
units (--unit, for unit-less STL/OBJ/3DS and DXF without $INSUNITS): mm, cm, m, in, ft (STL defaults
to mm, OBJ to m, 3DS and DXF to in).

exit codes: 0 ok, 1 error, 2 usage error.)";

// Holds functions rather than Subcommand values, because a Subcommand owns strings and vectors,
// while function addresses are constants that need no start-up work. A new subcommand must be
// entered here to be found.
constexpr Subcommand (*kSubcommands[])(){
    commands_subcommand,  info_subcommand, convert_subcommand,   export_subcommand, render_subcommand,
    animation_subcommand, run_subcommand,  extension_subcommand, sample_subcommand, mcp_subcommand};

// The screen comes first because it needs the raw arguments, and its refusal replaces the parser's
// wording. Help is answered after parsing but before the run: `info --help` succeeds without a
// FILE, while `info --bogus --help` is still a usage error.
CliOutcome perform(const Subcommand& subcommand, Arguments arguments) {
  if (subcommand.screen) QM_TRY(subcommand.screen(arguments));
  const ParsedArgs args = QM_TRY(parse_options(subcommand, arguments));
  return args.help ? print_stdout_line(subcommand.usage) : subcommand.run(args);
}

/// The commit built, or git's id for "no commit" where the build knows none.
std::string commit_text() {
  const std::string_view commit = build_commit();
  return commit.empty() ? std::string(40, '0') : std::string(commit);
}

CliOutcome dispatch(Arguments arguments) {
  // This must come before front(), which is undefined on an empty span.
  if (arguments.empty()) {
    print_stderr_line(kUsage);
    return usage_error("missing command");
  }
  const std::string& name = arguments.front();
  if (name == "-h" || name == "--help" || name == "help") return print_stdout_line(kUsage);
  if (name == "-V" || name == "--version" || name == "version") {
    return print_stdout_line(fmt::format("quillmere-cli {} ({})", app_version(), commit_text()));
  }
  for (const auto describe : kSubcommands) {
    // Each description is built in full just to compare its name, and the search stops at the
    // first match. The subspan drops the command word, so the subcommand sees its own arguments
    // alone.
    if (const Subcommand subcommand = describe(); subcommand.name == name)
      return perform(subcommand, arguments.subspan(1));
  }
  return usage_error("unknown command `{}`", name);
}

}  // namespace

int run_command_line(std::span<const std::string> arguments) {
  const CliOutcome outcome = dispatch(arguments);
  if (outcome) return 0;
  print_stderr_line("quillmere-cli: " + outcome.error().text);
  if (outcome.error().kind == CliError::Kind::Usage) print_stderr_line("(run `quillmere-cli --help` for usage)");
  // Kind has no value 0, so a failure can't be mistaken for success: Failed gives 1 and Usage
  // gives 2.
  return std::to_underlying(outcome.error().kind);
}

}  // namespace qm
