// Text as solid letters.

#include "engine/editing/text3d.h"

#include "base/text.h"
#include "engine/cmd/construct/annotation_args.h"
#include "engine/cmd/shape_args.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {
namespace {

/// Its errors name `text3d`, whichever command asks.
EngineResult<Text3dOptions> read_text3d_options(const Args& given, Text3dOptions options) {
  const Args args("text3d", given.values(), given.unit());
  // The options passed in serve as defaults: a key that is absent keeps its incoming value. The
  // limits further down are therefore tested on the merged result, not only on what the caller
  // supplied.
  options.text = QM_TRY(arg_annotation_text(args)).value_or(options.text);
  options.height = QM_TRY(args.length_or("height", options.height));
  options.depth = QM_TRY(args.length_or("depth", options.depth));
  // An explicit false overrides `depth`, so {"depth": 5, "extruded": false} gives flat letters
  // with depth 0. A value of true changes nothing and adds no depth by itself.
  if (const Json* extruded = args.find("extruded"); extruded && *extruded == false) options.depth = 0;
  options.filled = QM_TRY(args.flag_or("filled", options.filled));
  if (char_count(options.text) > kMaxText3dChars) {
    return args.invalid("`text` is limited to {} characters", kMaxText3dChars);
  }
  if (!is_text3d_height(options.height)) return args.invalid("`height` must be a positive length");
  if (!is_text3d_depth(options.depth)) return args.invalid("`depth` must be zero or a positive length");
  return options;
}

// Starts from the session's remembered options, but clears the text first so that a call without
// `text` cannot silently place the remembered one. Options given here apply to this call alone and
// are not written back to the session.
CommandResult text3d(Session& session, const Args& args) {
  Text3dOptions defaults = session.text3d_options;
  defaults.text.clear();
  const Text3dOptions options = QM_TRY(read_text3d_options(args, defaults));
  const Vec3 position = QM_TRY(args.point_or("position", {}));
  const Vec3 normal = QM_TRY(direction_or_up(args, "normal"));
  const std::optional<Mat4> frame = plane_axes_aligned(position, normal, QM_TRY(optional_direction(args, "direction")));
  if (!frame) return args.invalid("`direction` must not be parallel to `normal`");
  const BuiltText built = QM_TRY(build_text3d(session, options, *frame));
  return Json{{"instance", built.instance}, {"faces", built.faces}};
}

// A bad value returns before the assignment, so the remembered options change either completely or
// not at all.
CommandResult text3d_options(Session& session, const Args& args) {
  session.text3d_options = QM_TRY(read_text3d_options(args, session.text3d_options));
  // The binding goes by position: the names must follow the order of the fields in Text3dOptions,
  // and there must be one for each field.
  const auto& [text, height, depth, filled] = session.text3d_options;
  return Json{{"text", text}, {"height", height}, {"depth", depth}, {"filled", filled}};
}

}  // namespace

// text3d_options is not marked as changing the model, because it writes only to the options held
// by the session.
CommandList text3d_commands() {
  return {
      {.id = "text3d",
       .label = "3D Text",
       .menu = {"Tools", "3D Text"},
       .aliases = {"3d_text"},
       .doc = R"({"text": "…", "height"?: 12, "depth"?: 0, "filled"?: true, "position"?: [0,0,0], )"
              R"("normal"?: [0,0,1], "direction"?: [1,0,0]} → {"instance", "faces"} — a group of block-letter faces )"
              R"((extruded when depth > 0; outline edges only when filled is false))",
       .run = text3d,
       .changes_model = true},
      {.id = "text3d_options",
       .label = "3D Text Options",
       .doc = R"({"text"?, "height"?, "depth"?, "filled"?} → the options the interactive 3D Text tool places)",
       .run = text3d_options},
  };
}

}  // namespace qm
