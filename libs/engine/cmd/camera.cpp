// Moving the camera. These commands are no undo steps: Previous and Next have a history of their own.

#include "engine/cmd/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/transforms.h"
#include "engine/references.h"
#include "engine/results.h"
#include "engine/session.h"
#include "engine/view/transition.h"
#include "io/records/values.h"
#include "json/json.h"
#include "model/core/walk.h"
#include "render/camera/fitting.h"
#include "render/camera/lens.h"
#include "render/camera/motion.h"

namespace qm {

// The camera commands below all end here, directly or through `apply_motion`. Validity is checked
// before the session is touched, so a refused camera leaves the view as it was. The answer is the
// camera that was applied.
CommandResult apply_camera(Session& session, const Camera& camera) {
  if (!camera_is_valid(camera)) {
    return failed("that camera is not valid (non-finite, eye = target, up along the view, or FOV out of range)");
  }
  set_view_camera(session, camera);
  return camera_to_json(camera);
}

namespace {

/// Applies the result of a motion, or refuses the arguments that gave none.
CommandResult apply_motion(Session& session, const Args& args, const std::optional<Camera>& moved,
                           std::string_view refusal) {
  // The refusal goes in as an argument of "{}", so braces in its text would not be read as a
  // format.
  if (!moved) return args.invalid("{}", refusal);
  return apply_camera(session, *moved);
}

/// Degrees, less the whole turns; 0 when absent.
EngineResult<double> turn_argument(const Args& args, std::string_view key) {
  // The remainder keeps its sign: 725 becomes 5 and -370 becomes -10.
  return std::fmod(QM_TRY(args.number_or(key, 0)), 360);
}

// An empty refusal means that the command may run. Requiring a cursor above 0 is what keeps the
// decrement in `camera_previous` within the history.
Refusal no_previous_view_check(const Session& session) {
  return session.camera_history.cursor > 0 ? Refusal() : "no previous view";
}

Refusal no_next_view_check(const Session& session) {
  const ViewHistory& history = session.camera_history;
  // One is added to the cursor rather than taken from the size, because the size of an empty
  // history less one would wrap round to a huge number. With two entries, cursor 0 may go on and
  // cursor 1 may not.
  return history.cursor + 1 < history.entries.size() ? Refusal() : "no next view";
}

// Steps the cursor back first and then applies the entry it lands on. It erases no entry itself,
// so Next can return to the view just left. Relies on `no_previous_view_check` having passed.
CommandResult camera_previous(Session& session, const Args&) {
  return apply_camera(session, session.camera_history.entries.at(--session.camera_history.cursor));
}

// The mirror of `camera_previous`, and it relies on `no_next_view_check` in the same way.
CommandResult camera_next(Session& session, const Args&) {
  return apply_camera(session, session.camera_history.entries.at(++session.camera_history.cursor));
}

/// The camera as given, with its eye, target and height read as lengths, the way every other command reads its
/// points: "28m" is as good as 1102.36. A member that reads as no length is left for the camera's own reader to name.
Json camera_in_inches(const Json& value, LengthUnit unit) {
  // Works on a copy, so that `set_camera` can still quote the caller's own value when it refuses.
  Json camera = value;
  const auto point_in_inches = [&](Json& member) {
    if (const auto point = parse_point_value(member, unit)) member = Json::array({point->x, point->y, point->z});
  };
  const auto length_in_inches = [&](Json& member) {
    if (const auto length = parse_length_value(member, unit)) member = *length;
  };
  // The members by name, or the six values in their order: eye, target, up, projection, fov_deg, ortho_height.
  if (camera.is_object()) {
    for (const char* key : {"eye", "target"}) {
      if (const auto it = camera.find(key); it != camera.end()) point_in_inches(*it);
    }
    if (const auto it = camera.find("ortho_height"); it != camera.end()) length_in_inches(*it);
  } else if (camera.is_array() && camera.size() == 6) {
    // Only places 0, 1 and 5 hold lengths. Up is a direction, the projection a word and the field
    // of view an angle, so these stay untouched. An array of any other size is passed on
    // unchanged.
    point_in_inches(camera[0]);
    point_in_inches(camera[1]);
    length_in_inches(camera[5]);
  }
  return camera;
}

CommandResult set_camera(Session& session, const Args& args) {
  const Json* value = args.find("camera");
  if (!value) return args.invalid("`camera` is required");
  // Lengths are converted first because `camera_from_json` takes no unit and so could not apply
  // the caller's.
  const auto camera = camera_from_json(camera_in_inches(*value, args.unit()));
  if (!camera) return args.invalid("`camera`: {} ({})", value_preview(*value), camera.error());
  return apply_camera(session, *camera);
}

// A whole `camera` takes precedence, and `dx` and `dy` are then not read at all. Otherwise an
// absent angle counts as 0, so either can be given alone.
CommandResult orbit(Session& session, const Args& args) {
  if (args.has("camera")) return set_camera(session, args);
  const double around = QM_TRY(turn_argument(args, "dx"));
  const double down = QM_TRY(turn_argument(args, "dy"));
  return apply_motion(session, args, orbit_camera_degrees(session.model.camera, around, down), "cannot orbit that far");
}

// Here `dx` and `dy` are lengths in the view plane, with units allowed, whereas for `orbit` they
// are degrees.
CommandResult pan(Session& session, const Args& args) {
  if (args.has("camera")) return set_camera(session, args);
  const double right = QM_TRY(args.length_or("dx", 0));
  const double up = QM_TRY(args.length_or("dy", 0));
  return apply_motion(session, args, pan_camera(session.model.camera, right, up), "cannot pan that far");
}

// The factor is a plain ratio and defaults to 1. Its range is judged by `zoom_camera`, which gives
// no camera for a factor it cannot use.
CommandResult zoom(Session& session, const Args& args) {
  if (args.has("camera")) return set_camera(session, args);
  const double factor = QM_TRY(args.number_or("factor", 1));
  return apply_motion(session, args, zoom_camera(session.model.camera, factor),
                      "`factor` must be a positive number in a sensible range");
}

CommandResult zoom_extents(Session& session, const Args&) {
  return apply_camera(session, camera_zoom_to_bounds(session.model.camera, model_bounds(session.model)));
}

CommandResult field_of_view(Session& session, const Args& args) {
  auto degrees = QM_TRY(args.optional_number("degrees"));
  const double focal_length = QM_TRY(args.number_or("focal_length", 0));
  // `degrees` wins over `focal_length`. The 0 that stands for an absent focal length fails this
  // test, as does a negative one, so both end in the "is required" refusal.
  if (!degrees && focal_length > 0) degrees = fov_of_focal_length(focal_length);
  if (!degrees) return args.invalid("`degrees` (or `focal_length` in mm) is required");
  // Also covers an angle worked out from a focal length, so an extreme lens is refused in terms of
  // `degrees`. The negated form refuses NaN too.
  if (!(*degrees >= kMinFovDeg && *degrees <= kMaxFovDeg)) {
    return args.invalid("`degrees` must be {}…{}", kMinFovDeg, kMaxFovDeg);
  }
  // Only the angle changes. The eye and target stay put, so the view widens or narrows without the
  // camera moving.
  Camera camera = session.model.camera;
  camera.fov_deg = *degrees;
  return apply_camera(session, camera);
}

CommandResult zoom_window(Session& session, const Args& args) {
  const std::vector<Vec3> corners = QM_TRY(args.points("corners"));
  // Any two points will do as opposite corners, but fewer or more are refused here, before the
  // corners are indexed.
  if (corners.size() != 2) return args.invalid("`corners` needs exactly two points");
  return apply_motion(session, args, frame_corners_camera(session.model.camera, corners[0], corners[1]),
                      "the corners must differ");
}

// `look_at` stays optional all the way into `stand_camera_at`, which also gets the current camera
// to work from when there is no point to look at.
CommandResult position_camera(Session& session, const Args& args) {
  const Vec3 point = QM_TRY(args.point("point"));
  const auto look_at = QM_TRY(args.optional_point("look_at"));
  const double eye_height = QM_TRY(args.length_or("eye_height", kDefaultEyeHeight));
  return apply_motion(session, args, stand_camera_at(session.model.camera, point, look_at, eye_height),
                      "cannot stand there");
}

CommandResult walk(Session& session, const Args& args) {
  const double forward = QM_TRY(args.length_or("forward", 0));
  const double up = QM_TRY(args.length_or("up", 0));
  const double turn = QM_TRY(turn_argument(args, "turn"));
  // `walk_camera` takes the turn before the rise, unlike the order in which they are read above.
  // Swapping these two doubles would still compile.
  return apply_motion(session, args, walk_camera(session.model.camera, forward, turn, up), "cannot walk that far");
}

CommandResult look_around(Session& session, const Args& args) {
  std::optional<Camera> camera = session.model.camera;
  // The height is set first, so the turn below starts from the raised or lowered eye. A height out
  // of range leaves `camera` empty, which must be caught before it is dereferenced for the turn.
  if (const auto height = QM_TRY(args.optional_length("eye_height"))) camera = camera_at_height(*camera, *height);
  if (!camera) return args.invalid("that eye height is out of range");
  const double yaw = QM_TRY(turn_argument(args, "yaw"));
  const double pitch = QM_TRY(turn_argument(args, "pitch"));
  return apply_motion(session, args, look_around_camera(*camera, yaw, pitch), "cannot look that way");
}

/// A parallel view shows as much at the target as the perspective view before it did.
template <Projection projection>
CommandResult set_projection(Session& session, const Args&) {
  Camera camera = session.model.camera;
  // Skipped when the view is already parallel: repeating the command would otherwise replace the
  // current `ortho_height`, and with it the zoom.
  if (projection == Projection::Parallel && camera.projection != Projection::Parallel) {
    // The height that a perspective view shows at the target is 2 × distance × tan(fov / 2). At a
    // distance of 100 with 60 degrees that is 2 × 100 × 0.577, about 115.5.
    camera.ortho_height = 2 * distance(camera.eye, camera.target) * std::tan(to_radians(camera.fov_deg) / 2);
  }
  camera.projection = projection;
  return apply_camera(session, camera);
}

// Each projection gets its own instance of `set_projection`, since `run` has no other way to learn
// which one is meant. The label doubles as the menu entry.
template <Projection projection>
CommandSpec projection_spec(std::string_view id, std::string_view label) {
  return {.id = id, .label = label, .menu = {"Camera", label}, .doc = "{}", .run = set_projection<projection>};
}

// One row for each standard view, from which both the command and its camera are made.
struct StandardView {
  std::string_view id;
  std::string_view label;
  Vec3 to_eye;  ///< A unit vector.
  Vec3 up = kUnitZ;
};

// One divided by the square root of 3, which gives (-kIso, -kIso, kIso) a length of 1.
constexpr double kIso = 0.5773502691896258;

// Directions run from the target to the eye, so "Front" puts the eye on the -Y side, looking
// towards +Y. Top and bottom look along Z and need Y as their up, because `apply_camera` refuses
// an up along the view.
constexpr StandardView kStandardViews[]{
    {kViewTopCommand, "Top", kUnitZ, kUnitY},
    {"view_bottom", "Bottom", -kUnitZ, kUnitY},
    {"view_front", "Front", -kUnitY},
    {"view_back", "Back", kUnitY},
    {"view_left", "Left", -kUnitX},
    {"view_right", "Right", kUnitX},
    {"view_iso", "Iso", {-kIso, -kIso, kIso}},
};

CommandResult standard_view(Session& session, const Args& args) {
  // All the standard views share this function and are told apart by the command id. The result is
  // dereferenced without a test, which holds because `standard_view_commands` registers it only
  // under ids from this table.
  const StandardView& view = *std::ranges::find(kStandardViews, args.command(), &StandardView::id);
  Camera camera = session.model.camera;
  // Keeps the present distance to the target, but at least 1, so that eye and target cannot
  // coincide. From 50 away, "Top" puts the eye 50 above the target.
  camera.eye = camera.target + view.to_eye * std::max(1.0, distance(camera.eye, camera.target));
  camera.up = view.up;
  // The direction must be set before this, as the fit starts from the turned camera. An empty
  // model has nothing to fit, so the distance above stands.
  if (const Aabb bounds = model_bounds(session.model); !bounds.empty()) camera = camera_zoom_to_bounds(camera, bounds);
  const Json applied = QM_TRY(apply_camera(session, camera));
  // The camera is wrapped in a "camera" member here, while the other commands answer with the
  // camera itself.
  return Json{{"camera", applied}};
}

}  // namespace

// Only Previous and Next carry an `enabled` check, since they alone depend on where the history
// stands.
CommandList camera_commands() {
  return {
      {.id = "camera_previous",
       .label = "Previous",
       .menu = {"Camera", "Previous"},
       .doc = "{} — back to the previous view (finished orbits, pans, zooms and camera commands are recorded) → the "
              "camera",
       .enabled = no_previous_view_check,
       .run = camera_previous},
      {.id = "camera_next",
       .label = "Next",
       .menu = {"Camera", "Next"},
       .doc = "{} — forward again after Previous → the camera",
       .enabled = no_next_view_check,
       .run = camera_next},
      {.id = "set_camera",
       .label = "Set Camera",
       .doc = R"({"camera": {"eye": [x,y,z], "target": [x,y,z], "up": [0,0,1], "projection": )"
              R"("Perspective"|"Parallel"|"TwoPoint", "fov_deg": 35, "ortho_height": 400}} — returns the camera)",
       .run = set_camera},
      {.id = "orbit",
       .label = "Orbit",
       .shortcut = "O",
       .menu = {"Camera", "Orbit"},
       .doc = R"({"dx": degrees around blue, "dy": degrees up/down} or {"camera": {...}})",
       .run = orbit},
      {.id = "pan",
       .label = "Pan",
       .shortcut = "H",
       .menu = {"Camera", "Pan"},
       .doc = R"({"dx": inches right, "dy": inches up} (view plane) or {"camera": {...}})",
       .run = pan},
      {.id = "zoom",
       .label = "Zoom",
       .shortcut = "Z",
       .menu = {"Camera", "Zoom"},
       .doc = R"({"factor": 2 (zoom in ×2; <1 zooms out)} or {"camera": {...}})",
       .run = zoom},
      {.id = kZoomExtentsCommand,
       .label = "Zoom Extents",
       .shortcut = "Shift+Z",
       .menu = {"Camera", "Zoom Extents"},
       .doc = "{}",
       .run = zoom_extents},
      {.id = "field_of_view",
       .label = "Field of View",
       .menu = {"Camera", "Field of View"},
       .doc = R"({"degrees": 35} or {"focal_length": 35 (mm)}; the tool: drag up/down, type degrees or 35mm)",
       .run = field_of_view},
      {.id = kZoomWindowCommand,
       .label = "Zoom Window",
       .menu = {"Camera", "Zoom Window"},
       .doc = R"({"corners": [[x,y,z], [x,y,z]]} — frames the window; the tool: drag a rectangle)",
       .run = zoom_window},
      {.id = "position_camera",
       .label = "Position Camera",
       .menu = {"Camera", "Position Camera"},
       .doc =
           R"doc({"point": [x,y,z] (where you stand), "look_at"?: [x,y,z], "eye_height"?: length (default 5'6")})doc",
       .run = position_camera},
      {.id = "walk",
       .label = "Walk",
       .menu = {"Camera", "Walk"},
       .doc = R"({"forward"?: length, "turn"?: degrees left, "up"?: length})",
       .run = walk},
      {.id = "look_around",
       .label = "Look Around",
       .menu = {"Camera", "Look Around"},
       .doc = R"({"yaw"?: degrees left, "pitch"?: degrees up, "eye_height"?: length above the ground})",
       .run = look_around},
      projection_spec<Projection::Parallel>("parallel_projection", "Parallel Projection"),
      projection_spec<Projection::Perspective>("perspective", "Perspective"),
      projection_spec<Projection::TwoPoint>("two_point_perspective", "Two-Point Perspective"),
  };
}

// Built from the table, so a new row there becomes a command with its menu entry without any
// change here.
CommandList standard_view_commands() {
  CommandList commands;
  for (const StandardView& view : kStandardViews) {
    commands.push_back({.id = view.id,
                        .label = view.label,
                        .menu = {"Camera", "Standard Views", view.label},
                        .doc = "{}",
                        .run = standard_view});
  }
  return commands;
}

}  // namespace qm
