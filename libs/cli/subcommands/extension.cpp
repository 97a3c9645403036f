/*
 * Runs an extension command or a console script on a model and prints a JSON report. run_extension
 * checks the options, loads the model into a headless session, attaches an extension host to it
 * and executes through the session's commands. Failures of the extension or script are kept in
 * `error` so that the report can still be printed, while other failures, such as an unreadable
 * file, return at once without one.
 */
#include "cli/model_input.h"
#include "cli/option_values.h"
#include "cli/script_text.h"
#include "engine/execute.h"
#include "engine/session.h"
#include "ext/host.h"
#include "ext/package.h"
#include "json/json.h"
#include "mcp/file_access.h"
#include "mcp/headless_session.h"
#include "mcp/model_files.h"

namespace qm {
namespace {

constexpr const char* kUsage =
    R"usage(quillmere-cli extension [FILE | --sample] (--dir EXT_DIR | --script SCRIPT.rhai) [--invoke CMD [--params JSON]]
                          [--out OUT] [--export OUT.png] [--unit U] [--ascii] [IMAGE OPTIONS]

Load the extension in EXT_DIR on a model (FILE, the sample house, or an empty model) and run one of
its commands with --invoke (its id, or a whole ext.ID.CMD) and --params (a JSON object); or run a
script as the Script Console does (--script, - for stdin). stdout gets a JSON report:
{"error", "log", "model": {"edges", "faces", "instances"}, "result"}. A failure of the extension
is in "error", the model is then neither saved nor rendered, and the exit code is 1.

--out OUT     save the result (.qmo or any export format; --unit, --ascii as in convert)
--export PNG  render the result with the session camera)usage";

// Counts the top level alone: a group with six faces adds one instance and no faces.
Json root_counts(const Model& model) {
  const Entities& root = model.root;
  return {{"edges", root.edges.size()}, {"faces", root.faces.size()}, {"instances", root.instances.size()}};
}

CliOutcome run_extension(const ParsedArgs& args) {
  const auto dir = args.value("--dir"), script = args.value("--script"), invoke = args.value("--invoke");
  const auto out = args.value("--out"), picture = args.value("--export");
  // The flag adds 0 or 1, so one FILE together with --sample makes 2 and is refused.
  if (args.positionals.size() + args.has_flag("--sample") > 1)
    return usage_error("extension takes one FILE or --sample");
  // Equal means that both or neither were given; exactly one is wanted.
  if (dir.has_value() == script.has_value())
    return usage_error("extension needs --dir EXT_DIR or --script SCRIPT.rhai");
  if (invoke && !dir) return usage_error("--invoke needs --dir");
  // A command invoked without --params receives an empty object, not null.
  Json params = Json::object();
  if (const auto text = args.value("--params")) {
    auto parsed = json::parse(*text);
    if (!parsed) return usage_error("--params: {}", parsed.error().text());
    params = *std::move(parsed);
  }
  const mcp::ImageOptions image = QM_TRY(read_image_options(args));
  const auto unit = QM_TRY(unit_option(args));

  mcp::HeadlessSession headless;
  QM_TRY(load_model(headless, args, unit));
  Session& session = headless.session();
  auto owned = std::make_unique<ext::ExtensionHost>(std::nullopt, ext::ScriptLimits{});
  // This reference stays valid after `owned` is moved below, because moving a unique_ptr doesn't
  // move the object it points to.
  ext::ExtensionHost& host = *owned;
  std::optional<std::string> error;
  Json result;
  if (dir) {
    auto manifest = ext::read_extension_folder(*dir);
    if (!manifest) return fail(fmt::format("{}: {}", *dir, manifest.error()));
    const std::string text = QM_TRY(ext::read_entry_script(*dir, *manifest));
    // Copied because the manifest is moved into load_extension, while the id is needed afterwards
    // for the message and the command name.
    const std::string id = manifest->id;
    if (auto loaded = host.load_extension(session, *std::move(manifest), text, *dir); !loaded) {
      error = fmt::format("loading `{}`: {}", id, loaded.error());
    }
    // The host is attached even if loading failed, since the log for the report is read back
    // through the session.
    attach_host(session, std::move(owned));
    if (invoke && !error) {
      // With id "stairs", both "make" and "ext.stairs.make" run ext.stairs.make.
      const std::string command = invoke->starts_with("ext.") ? *invoke : fmt::format("ext.{}.{}", id, *invoke);
      if (auto answer = execute_command(session, command, params)) {
        result = *std::move(answer);
      } else {
        error = answer.error().message();
      }
    }
  } else {
    const std::string code = QM_TRY(read_script_text(*script));
    attach_host(session, std::move(owned));
    if (auto answer = execute_command(session, "script_console.eval", {{"code", code}})) {
      // An answer without a "result" entry is reported as null.
      result = answer->value("result", Json());
    } else {
      error = answer.error().message();
    }
  }

  Json log = Json::array();
  if (const ext::ExtensionHost* attached = ext::extension_host(session)) {
    for (const auto& entry : attached->log()) {
      log.push_back({{"error", entry.error}, {"source", entry.source}, {"text", entry.text}});
    }
  }
  const Model& model = session.model;
  // After an error the model may be half changed, so nothing is written and earlier output files
  // stay as they were.
  if (!error) {
    if (out)
      QM_TRY(mcp::export_model_file(model, *out, {unit, args.has_flag("--ascii"), image}, mcp::write_output_file));
    if (picture) QM_TRY(mcp::write_output_file(*picture, QM_TRY(mcp::render_view_png(model, image))));
  }
  const Json report{
      {"error", error ? Json(*error) : Json()}, {"log", log}, {"model", root_counts(model)}, {"result", result}};
  // The report comes before the failure is returned, so a caller gets the JSON on stdout as well
  // as exit status 1.
  QM_TRY(print_stdout_line(json::compact(report)));
  if (error) return fail(*error);
  return {};
}

}  // namespace

Subcommand extension_subcommand() {
  return with_image_options(
      {.name = "extension",
       .usage = kUsage + kImageOptionsUsage,
       .value_options = {"--dir", "--script", "--invoke", "--params", "--out", "--export", "--unit"},
       .flags = {"--sample", "--ascii"},
       .run = run_extension});
}

}  // namespace qm
