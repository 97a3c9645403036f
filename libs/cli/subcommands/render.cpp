/*
 * Renders a model file or the sample house to an image through the engine's `render_photo`
 * command. The options become that command's JSON parameters before a model is loaded, so a
 * mistyped number costs no loading time. One headless session then carries the state through the
 * remaining steps: load, optional script, optional zoom, render. Each step changes what the next
 * one sees, and a failure in one ends the run. Stdout gets the JSON result, stderr a line for
 * people.
 */
#include <cmath>

#include "base/number_text.h"
#include "base/path_text.h"
#include "base/text.h"
#include "cli/option_values.h"
#include "cli/script_text.h"
#include "engine/execute.h"
#include "engine/sample_model.h"
#include "json/json.h"
#include "mcp/file_access.h"
#include "mcp/headless_session.h"
#include "mcp/line_script.h"
#include "mcp/model_files.h"

namespace qm {
namespace {

constexpr const char* kUsage =
    R"usage(quillmere-cli render [FILE | --sample] OUT.png|OUT.hdr|OUT.exr [OPTIONS]

Path-trace FILE (or the sample house) through its camera: materials, glass, sun and sky or an HDRI,
depth of field. PNG is tone mapped; .hdr and .exr keep linear light.

  --width W --height H   image size in pixels (default 1280×720, at most 4096)
  --quality Q            draft (16 samples, 4 bounces, denoised), good (128, 8, denoised),
                         best (1024, 12); without it 64 samples and 8 bounces
  --samples N            samples per pixel (1…65536)
  --bounces N            longest path (0…64)
  --time SECONDS         stop after this long (default 600, at most 3600)
  --seed N               another random sequence
  --denoise              denoise the result
  --scene NAME           render through the camera of this scene
  --f-stop F             aperture f-number (2.8, f/2.8) or off
  --focus WHERE          focus distance (4.5m), target, or a point [2m,1m,0.8m]
  --script SCRIPT        run a line script first (a file, or - for stdin)
  --zoom-extents         fit the whole model in the picture
  --unit U               unit of a unit-less FILE (mm, cm, m, in, ft))usage";

/// Decimal digits after at most one "+".
std::optional<std::uint64_t> whole_number(std::string_view text) {
  // Just one sign is removed, so "+5" reads as 5 while "++5" and "-5" fail the digit test below.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return parse_u64(text);
}

// An option that was not given leaves its key out, so that the command can tell "not set" from a
// value. The upper limits named in the usage text are not checked here: `--width 5000` is passed
// on as 5000.
CliResult<Json> photo_parameters(const ParsedArgs& args, const std::string& out) {
  Json params{{"path", out}};
  // Pairs each option with its JSON key; they are not always spelled alike, as `--bounces` becomes
  // `max_bounces`.
  for (const auto& [option, key] : {std::pair{"--width", "width"},
                                    {"--height", "height"},
                                    {"--samples", "samples"},
                                    {"--bounces", "max_bounces"},
                                    {"--seed", "seed"}}) {
    const auto value = args.value(option);
    if (!value) continue;
    const auto number = whole_number(*value);
    if (!number) return usage_error("render: {} must be a whole number, got `{}`", option, *value);
    params[key] = *number;
  }
  if (const auto time = args.value("--time")) {
    const auto seconds = parse_double(*time);
    // Infinity has to be refused along with zero and negative times, since JSON has no number for
    // it.
    if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0)) {
      return usage_error("render: --time must be seconds > 0, got `{}`", *time);
    }
    params["time_limit"] = *seconds;
  }
  if (const auto quality = args.value("--quality")) params["quality"] = *quality;
  if (const auto scene = args.value("--scene")) params["scene"] = *scene;
  if (args.has_flag("--denoise")) params["denoise"] = true;
  if (const auto f_stop = args.value("--f-stop")) {
    std::string_view rest = trim(*f_stop);
    while (rest.starts_with("f/")) rest.remove_prefix(2);
    // The prefix is gone by now: "f/2.8" has become "2.8" and is sent as the number 2.8, while
    // "OFF" is no number and ends up as the string "off".
    const auto number = parse_double(rest);
    if (number && std::isfinite(*number)) {
      params["f_stop"] = *number;
    } else if (equal_ignoring_ascii_case(rest, "off")) {
      params["f_stop"] = "off";
    } else {
      return usage_error("render: --f-stop must be an f-number (e.g. 2.8) or `off`, got `{}`", rest);
    }
  }
  if (const auto focus = args.value("--focus")) {
    // The bracket decides the key: "[2m,1m,0.8m]" goes to `focus_point`, "4.5m" and "target" go to
    // `focus_distance`. The text itself is passed on unparsed.
    params[focus->starts_with('[') ? "focus_point" : "focus_distance"] = std::string(trim(*focus));
  }
  return params;
}

// Relies on `render_picture` having checked the number of positionals: without `--sample` the
// first one is FILE, with it the only one is OUT, which must not be opened as a model.
CliOutcome load_model(mcp::HeadlessSession& headless, const ParsedArgs& args) {
  if (args.has_flag("--sample")) {
    replace_document(headless.session(), QM_TRY(build_sample_model()));
    return {};
  }
  const auto unit = QM_TRY(unit_option(args));
  const std::string& path = args.positionals.front();
  headless.open(QM_TRY(mcp::open_model_file(path, unit)).model, path);
  return {};
}

CliOutcome run_script(mcp::HeadlessSession& headless, const std::string& script) {
  const std::string text = QM_TRY(read_script_text(script));
  const mcp::ScriptReport report = run_line_script(headless, text, mcp::OnError::Stop);
  if (report.errors.empty()) return {};
  const mcp::ScriptError& first = report.errors.front();
  return fail(fmt::format("{}:{}: {}", script, first.line, first.message));
}

CliOutcome render_picture(const ParsedArgs& args) {
  const bool sample = args.has_flag("--sample");
  // `--sample` takes the place of FILE, so one positional is left instead of two. OUT is the last
  // in both cases, which is why `back()` finds it.
  if (args.positionals.size() != (sample ? 1u : 2u)) {
    return usage_error("render needs FILE and OUT.png (or --sample and OUT.png)");
  }
  const std::string& out = args.positionals.back();
  if (!ends_with_ignoring_ascii_case(out, ".png") && !ends_with_ignoring_ascii_case(out, ".hdr") &&
      !ends_with_ignoring_ascii_case(out, ".exr")) {
    return usage_error("render writes .png, .hdr or .exr images ({})", out);
  }
  const Json params = QM_TRY(photo_parameters(args, out));

  mcp::HeadlessSession headless;
  QM_TRY(load_model(headless, args));
  Session& session = headless.session();
  // The script comes after loading, as it works on the loaded model, and before the zoom, so that
  // the zoom frames what the script has left.
  if (const auto script = args.value("--script")) QM_TRY(run_script(headless, *script));
  if (args.has_flag("--zoom-extents")) {
    QM_TRY(map_error(execute_command(session, "zoom_extents"), [](const CommandError& e) { return e.message(); }));
  }
  // Must be set before `render_photo` runs; the script and the zoom have already run by this
  // point.
  session.file_output = mcp::write_output_file;
  const Json result = QM_TRY(
      map_error(execute_command(session, "render_photo", params), [](const CommandError& e) { return e.message(); }));

  // The time may come back as something other than a number, and `get<double>` is called only
  // after that check.
  const Json& seconds = result["seconds"];
  print_stderr_line(fmt::format(
      "quillmere-cli: rendered {}×{} at {} samples per pixel in {} s ({} triangles)", json::compact(result["width"]),
      json::compact(result["height"]), json::compact(result["samples"]),
      seconds.is_number() ? fmt::format("{:.1f}", seconds.get<double>()) : "null", json::compact(result["triangles"])));
  return print_stdout_line(json::compact(result));
}

}  // namespace

Subcommand render_subcommand() {
  return {.name = "render",
          .usage = kUsage,
          .value_options = {"--width", "--height", "--samples", "--quality", "--bounces", "--time", "--seed", "--scene",
                            "--script", "--unit", "--f-stop", "--focus"},
          .flags = {"--sample", "--denoise", "--zoom-extents"},
          .run = render_picture};
}

}  // namespace qm
