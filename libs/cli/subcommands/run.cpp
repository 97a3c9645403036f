/*
 * Runs a line script on a file, the sample house or an empty model, then saves, renders and
 * reports what came of it. `run_script` first settles the options and reads the script, so that
 * mistakes there show before a model is loaded. The script changes the model inside one headless
 * session, and the export, the picture and the summary all read that same model afterwards. Script
 * errors are collected in the report and decide the exit code last.
 */
#include "cli/model_input.h"
#include "cli/option_values.h"
#include "cli/script_text.h"
#include "json/json.h"
#include "mcp/file_access.h"
#include "mcp/headless_session.h"
#include "mcp/line_script.h"
#include "mcp/model_files.h"

namespace qm {
namespace {

constexpr const char* kUsage =
    R"usage(quillmere-cli run [FILE | --sample] --script SCRIPT [--out OUT] [--export OUT.png] [--keep-going] [IMAGE OPTIONS]

Run a script (a file, or - for stdin) on a model (FILE, the sample house, or an empty model),
then optionally save (--out, any export format) and render (--export). Script lines:

  # comment
  command ID {json}                engine command with JSON parameters (also `command {"command": ID, "params": {...}}`)
  tool ID                          start an interactive tool (rectangle, R, pushpull, P, line, L, …)
  pointer X Y [KIND] [MODS]        pointer event at pixel X,Y of a 1280×800 viewport seen through the
                                   current camera. KIND: click (default), move, down, up, drag,
                                   double_click, triple_click. MODS: shift ctrl alt, left/right/middle
  key NAME [shift] [ctrl] [alt]    a key for the active tool (Escape, Enter, ArrowUp, …)
  vcb TEXT                         type in the Measurements box (2m,1m · 3m · 24s · 5x)
  view NAME | zoom_extents | cancel

Errors are reported as SCRIPT:LINE: message. Without --keep-going the script stops at the first
error. stdout gets a JSON report; the exit code is 1 when any line failed.

--out OUT     save the result (.qmo or any export format; --unit, --ascii as in convert)
--export PNG  render the result with the session camera)usage";

Json model_summary(mcp::HeadlessSession& headless) {
  // A failed inspection is replaced by an empty object, so that it cannot turn a finished run into
  // an error.
  Json inspected = headless.call("model.inspect", Json::object()).value_or(Json::object());
  return {{"counts", inspected["counts"]}, {"bounds", inspected["bounds"]}, {"units", inspected["units"]}};
}

CliOutcome run_script(const ParsedArgs& args) {
  const auto script = args.value("--script"), out = args.value("--out"), picture = args.value("--export");
  if (!script) return usage_error("run needs --script SCRIPT");
  // The flag counts as 0 or 1: FILE together with `--sample` gives 2 and is refused, while 0 is
  // allowed and means the empty model.
  if (args.positionals.size() + args.has_flag("--sample") > 1) return usage_error("run takes one FILE or --sample");
  const mcp::ImageOptions image = QM_TRY(read_image_options(args));
  const auto unit = QM_TRY(unit_option(args));
  if (picture && !names_png(*picture)) {
    return usage_error("--export writes a PNG image ({}); use --out for model formats", *picture);
  }

  // Reading the whole script before the model is loaded makes a wrong script path fail early.
  const std::string text = QM_TRY(read_script_text(*script));
  mcp::HeadlessSession headless;
  QM_TRY(load_model(headless, args, unit));
  const mcp::ScriptReport report =
      run_line_script(headless, text, args.has_flag("--keep-going") ? mcp::OnError::KeepGoing : mcp::OnError::Stop);
  // These lines go to stderr because stdout is kept for the JSON report.
  for (const auto& [line, message] : report.errors) print_stderr_line(fmt::format("{}:{}: {}", *script, line, message));

  // Also after a failed line, so that one can see how far the script came.
  const Model& model = headless.session().model;
  // A failed export returns at once, so the JSON report below is then not printed.
  if (out) QM_TRY(mcp::export_model_file(model, *out, {unit, args.has_flag("--ascii"), image}, mcp::write_output_file));
  // The inner step renders the PNG in memory first; if that fails, `write_output_file` is never
  // called.
  if (picture) QM_TRY(mcp::write_output_file(*picture, QM_TRY(mcp::render_view_png(model, image))));

  Json printed = script_report_json(report);
  printed["model"] = model_summary(headless);
  QM_TRY(print_stdout_line(json::compact(printed)));
  // Checked after the report is printed, so a caller gets both the JSON and the failing exit code.
  if (!report.errors.empty()) return fail(fmt::format("{} script line(s) failed", report.errors.size()));
  return {};
}

}  // namespace

Subcommand run_subcommand() {
  return with_image_options({.name = "run",
                             .usage = kUsage + kImageOptionsUsage,
                             .value_options = {"--script", "--out", "--export", "--unit"},
                             .flags = {"--sample", "--keep-going", "--ascii"},
                             .run = run_script});
}

}  // namespace qm
