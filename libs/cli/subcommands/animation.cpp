/*
 * Renders a model's scene animation to numbered PNG frames. export_animation checks the arguments
 * and options before it opens the model, so a mistyped option costs no loading time. The engine
 * then produces the frames and hands them to mcp::write_output_file, and the names it returns make
 * up the closing report.
 */
#include <cmath>

#include "base/number_text.h"
#include "cli/option_values.h"
#include "engine/files/animation_frames.h"
#include "mcp/file_access.h"
#include "mcp/model_files.h"

namespace qm {
namespace {

constexpr const char* kUsage =
    R"(quillmere-cli animation FILE OUT.png [--fps N] [--max-frames N] [--loop] [--width W] [--height H] [--style STYLE]

File > Export > Animation as an image sequence: render the scene animation of FILE (the scenes
included in the animation, with the model's transition time and scene delay; View > Animation >
Settings) with the CPU renderer, one PNG per frame, named OUT_0001.png, OUT_0002.png, … next to
OUT. --fps sets the frame rate (default 24, at most 120); --max-frames caps the frame count
(default 10000); --loop ends with the transition back to the first scene. --width, --height and
--style as for export (each frame uses the animation's camera). Fails when no scene is included
in the animation.)";

// Combines the animation's own options with the shared image options. Values that aren't given
// keep the defaults of AnimationOptions, except width, height and mode, which come from
// ImageOptions.
CliResult<AnimationOptions> read_animation_options(const ParsedArgs& args) {
  AnimationOptions options{.loop = args.has_flag("--loop")};
  if (const auto text = args.value("--fps")) {
    // Text that is no number becomes NaN, so one range check below refuses both "abc" and a rate
    // out of range.
    options.fps = parse_double(*text).value_or(NAN);
    // The condition has to stay in this negated form: comparisons with NaN are false, so `fps <
    // min || fps > max` would let NaN through.
    if (!(options.fps >= kMinAnimationFps && options.fps <= kMaxAnimationFps)) {
      return usage_error("animation: --fps must be a number {}…{}, got `{}`", kMinAnimationFps, kMaxAnimationFps,
                         *text);
    }
  }
  options.max_frames = QM_TRY(count_option(args, "--max-frames", kMaxAnimationFrames, options.max_frames));

  const mcp::ImageOptions image = QM_TRY(read_image_options(args));
  // Just the size and the drawing mode are taken over, since the animation supplies the camera for
  // each frame.
  options.width = image.width;
  options.height = image.height;
  options.mode = image.style.mode;
  return options;
}

CliOutcome export_animation(const ParsedArgs& args) {
  if (args.positionals.size() != 2) return usage_error("animation needs FILE and OUT.png");
  const std::string& out = args.positionals[1];
  if (!names_png(out)) return usage_error("animation writes PNG frames; OUT must end in .png ({})", out);
  const AnimationOptions options = QM_TRY(read_animation_options(args));

  const mcp::OpenedModel opened = QM_TRY(mcp::open_model_file(args.positionals[0]));
  const auto frames = QM_TRY(write_animation_frames(opened.model, out, options, mcp::write_output_file));
  // front() and back() below need at least one name.
  if (frames.empty()) return fail(CliError("no frames were written"));
  return print_stdout_line(fmt::format("wrote {} frame(s) ({}×{}): {} … {}", frames.size(), options.width,
                                       options.height, frames.front(), frames.back()));
}

}  // namespace

// `--loop` and the two value options are declared here, and with_image_options appends the shared
// ones that read_image_options expects.
Subcommand animation_subcommand() {
  return with_image_options({.name = "animation",
                             .usage = kUsage,
                             .value_options = {"--fps", "--max-frames"},
                             .flags = {"--loop"},
                             .run = export_animation});
}

}  // namespace qm
