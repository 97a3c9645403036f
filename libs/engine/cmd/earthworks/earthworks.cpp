// Earthworks: brush strokes that shape the garden's ground.

#include "engine/cmd/earthworks/earthworks.h"

#include <cmath>

#include "base/text.h"
#include "engine/cmd/terrain_args.h"
#include "engine/command.h"
#include "engine/editing/sculpt_stroke.h"
#include "engine/results.h"
#include "engine/session.h"
#include "json/json.h"

namespace qm {
namespace {

// Turns the arguments of the sculpting commands into one stroke and applies it to the terrain
// beneath. The handlers settle the mode and leave the rest to sculpt_stroke. The path or outline
// is read first, because its middle finds the terrain, and the terrain's frame is needed before
// lengths and points can be carried into it. The answer reports the earth moved in cubic metres.
constexpr double kDefaultScale = 118.11023622047244;  // 3 m
constexpr std::size_t kShownModeChars = 20;

/// The strength as the brush takes it: a length carried into the frame, or a factor.
EngineResult<double> stroke_strength(const Args& args, const TerrainFrame& frame, SculptMode mode) {
  // A factor has no unit, so it skips the conversion into the frame that lengths need.
  if (strength_is_factor(mode)) {
    const double factor = QM_TRY(args.number_or("strength", default_stroke_strength(mode)));
    // Written as a negated range so that NaN is refused as well; 0 and 1 themselves are allowed.
    if (!(factor >= 0 && factor <= 1))
      return args.invalid("`strength` of level and smooth is a factor between 0 and 1");
    return factor;
  }
  const double length = QM_TRY(args.length_or("strength", default_stroke_strength(mode)));
  // The size is scaled alone and the sign put back afterwards. In a frame that halves lengths, -8
  // becomes -4.
  return std::copysign(transform_axis_scale(frame, std::abs(length)), length);
}

// Takes a path, an outline or both. Without an outline the path is required and needs at least one
// point, which makes a single dab; with an outline the path may be left out and stays empty.
CommandResult sculpt_stroke(Session& session, const Args& args, SculptMode mode) {
  std::optional<std::vector<Vec3>> outline;
  if (args.has("outline")) {
    outline = QM_TRY(args.points("outline"));
    if (outline->size() < 3) return args.invalid("`outline` needs at least three points");
  }
  std::vector<Vec3> path;
  if (!outline || args.has("path")) path = QM_TRY(args.points("path"));
  if (!outline && path.empty()) return args.invalid("`path` needs at least one point");
  // When both are given, the outline decides which terrain is sculpted.
  const Vec3 centre = middle_of(outline ? *outline : path);
  const TerrainFrame frame = QM_TRY(find_terrain_below(session, args, centre));

  // The default is filled in first and the check runs on the value as given, before the frame's
  // scale is applied to it.
  const double radius = QM_TRY(arg_positive(args, "radius", QM_TRY(args.length_or("radius", kDefaultBrushRadius))));
  SculptStroke stroke{.radius = transform_axis_scale(frame, radius), .mode = mode};
  stroke.strength = QM_TRY(stroke_strength(args, frame, mode));
  // A height is a position, not a length, so it goes through the whole transform, offset included,
  // and just its z is kept. Left out, it stays unset in the stroke.
  if (const std::optional<double> height = QM_TRY(args.optional_length("height"))) {
    stroke.height = transform_point(frame, {0, 0, *height}).z;
  }
  // The default is fixed, so strokes that leave `seed` out share the same one.
  stroke.seed = QM_TRY(args.count_or("seed", 1));
  const double scale = QM_TRY(arg_positive(args, "scale", QM_TRY(args.length_or("scale", kDefaultScale))));
  stroke.scale = transform_axis_scale(frame, scale);
  // Path and outline go into the same frame as the radius and scale above; mixing frames would put
  // the brush in the wrong place or at the wrong size.
  stroke.path = plan_in_frame(frame, path);
  if (outline) stroke.outline = plan_in_frame(frame, *outline);

  // The net volume in the answer is fill minus cut: 2 cut and 5 filled gives 3, and a negative net
  // means more earth was dug out than put in.
  const SculptOutcome outcome = QM_TRY(sculpt_in_frame(session, frame, stroke));
  return Json{{"terrain", entity_ref_json_or_null(frame)},
              {"mode", word_of(mode)},
              {"cut_m3", number_to_json(outcome.cut_m3)},
              {"fill_m3", number_to_json(outcome.fill_m3)},
              {"net_m3", number_to_json(outcome.fill_m3 - outcome.cut_m3)},
              {"moved", outcome.moved}};
}

// Here the mode has no default, so a missing mode and an unknown one get separate messages.
CommandResult terrain_sculpt(Session& session, const Args& args) {
  const std::optional<std::string> text = QM_TRY(args.optional_text("mode"));
  if (!text) return args.invalid("`mode` (raise, lower, level, smooth, relief) is required");
  const std::optional<SculptMode> mode = parse_sculpt_mode(*text);
  // The echoed word is cut to kShownModeChars, so a long input does not swamp the message.
  if (!mode) {
    return args.invalid("`mode` must be raise, lower, level, smooth or relief, got {}",
                        quoted_text(first_chars(*text, kShownModeChars)));
  }
  return sculpt_stroke(session, args, *mode);
}

// Raising is the default: `lower`, in upper or lower case, is the one word that switches the
// brush.
CommandResult garden_raise_lower(Session& session, const Args& args) {
  const std::optional<std::string> text = QM_TRY(args.optional_text("mode"));
  const bool lower = text && ascii_lower(*text) == "lower";
  return sculpt_stroke(session, args, lower ? SculptMode::Lower : SculptMode::Raise);
}

CommandResult garden_level(Session& session, const Args& args) {
  return sculpt_stroke(session, args, SculptMode::Level);
}

CommandResult garden_smooth(Session& session, const Args& args) {
  return sculpt_stroke(session, args, SculptMode::Smooth);
}

CommandResult garden_relief(Session& session, const Args& args) {
  return sculpt_stroke(session, args, SculptMode::Relief);
}

// Does the same as `garden_relief` once an outline is present; the check keeps a bare path from
// being taken for an area.
CommandResult garden_relief_area(Session& session, const Args& args) {
  if (!args.has("outline")) return args.invalid("`outline` ([[x,y,z], …]) is required");
  return sculpt_stroke(session, args, SculptMode::Relief);
}

// Shared by the four brush commands. The defaults quoted here repeat values held in code, such as
// the 3 m of kDefaultScale, and need to be kept in step with them.
constexpr std::string_view kBrushDoc =
    R"({"path": [[x,y,z], …] (the stroke; one point = a dab), "radius"?: length (1 m), "strength"?: length for )"
    R"(raise/lower/relief (200 mm / 300 mm), 0…1 for level/smooth (1), "height"?: z (level's target; default the )"
    R"(ground under the first point), "seed"?: n, "scale"?: length (relief feature size, 3 m), "terrain"?: "i3"} → )"
    R"({"terrain", "mode", "cut_m3", "fill_m3", "net_m3", "moved"})";

}  // namespace

// The general command takes its mode as an argument and has no menu entry; the garden commands
// each fix or default the mode and sit in the Sculpt menu.
CommandList earthworks_commands() {
  return {
      {.id = kTerrainSculptCommand,
       .label = "Sculpt Terrain",
       .aliases = {"sculpt"},
       .doc = R"({"mode": "raise"|"lower"|"level"|"smooth"|"relief", "path": [[x,y,z], …] | "outline": [[x,y,z], )"
              R"(…] (relief inside an area), "radius"?, "strength"?, "height"?, "seed"?, "scale"?, "terrain"?} — )"
              R"(one brush stroke on the terrain (refined under the brush) → {"terrain", "mode", "cut_m3", )"
              R"("fill_m3", "net_m3", "moved"})",
       .run = terrain_sculpt,
       .changes_model = true},
      {.id = kGardenRaiseLowerCommand,
       .label = "Raise / Lower",
       .menu = {"Tools", "Garden", "Sculpt", "Raise / Lower"},
       .doc = kBrushDoc,
       .run = garden_raise_lower,
       .changes_model = true},
      {.id = kGardenLevelCommand,
       .label = "Level",
       .menu = {"Tools", "Garden", "Sculpt", "Level"},
       .doc = kBrushDoc,
       .run = garden_level,
       .changes_model = true},
      {.id = kGardenSmoothCommand,
       .label = "Smooth",
       .menu = {"Tools", "Garden", "Sculpt", "Smooth"},
       .doc = kBrushDoc,
       .run = garden_smooth,
       .changes_model = true},
      {.id = kGardenReliefCommand,
       .label = "Relief",
       .menu = {"Tools", "Garden", "Sculpt", "Relief"},
       .doc = kBrushDoc,
       .run = garden_relief,
       .changes_model = true},
      {.id = kGardenReliefAreaCommand,
       .label = "Relief in Area",
       .menu = {"Tools", "Garden", "Sculpt", "Relief in Area"},
       .doc = R"({"outline": [[x,y,z], …], "radius"?: length (falloff outside, 1 m), "strength"?: length )"
              R"((amplitude, 300 mm), "seed"?: n, "scale"?: length (3 m), "terrain"?: "i3"} — natural undulation )"
              R"(inside the area)",
       .run = garden_relief_area,
       .changes_model = true},
  };
}

}  // namespace qm
