// Measuring, guides and the drawing axes.

#include "engine/cmd/construct/annotation_args.h"
#include "engine/cmd/shape_args.h"
#include "engine/command.h"
#include "engine/drawing_plane.h"
#include "engine/editing/annotating.h"
#include "engine/editing/resize.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/tolerances.h"
#include "model/view/annotations.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

// An explicit `measured` wins, and `from` and `to` are then not read at all. Without it both
// points are required, and the result is the distance between them.
EngineResult<double> measured_length(const Args& args) {
  if (args.has("measured")) return args.length("measured");
  const Vec3 from = QM_TRY(args.point("from"));
  return distance(from, QM_TRY(args.point("to")));
}

// Scales by length / measured: a distance measured as 60 that should be 120 gives a factor of 2.
// Unless `confirm` is true the call returns before it changes anything, handing back the
// confirmation message and the factor so the caller can ask and then repeat the command with
// `confirm`.
CommandResult resize_model(Session& session, const Args& args) {
  const double length = QM_TRY(args.length("length"));
  const double measured = QM_TRY(measured_length(args));
  // Written as a negated test so that a NaN length is refused too, since each comparison with NaN
  // is false. It also keeps the division below away from a zero or negative divisor.
  if (!(length > kTolerance && measured > kTolerance))
    return args.invalid(R"(both lengths must be longer than 0.001")");
  const double factor = length / measured;
  if (!QM_TRY(args.flag_or("confirm", false))) {
    const std::string message = resize_confirmation(session, measured, length).message;
    return Json{{"confirm_required", true}, {"message", message}, {"factor", factor}};
  }
  QM_TRY(resize_by_factor(session, factor));
  return Json{{"factor", factor}};
}

// Pairs the raw number in inches with a text in the model's own units, so callers can compute with
// one and show the other.
Json distance_json(const Session& session, double inches) {
  return {{"distance", inches}, {"text", format_length_with_units(session.model.units, inches)}};
}

// Here the measurement always leaves a guide behind: a line through `to`, parallel to the edge.
// The edge's ends are fetched as world points through the edit path, because `to` is compared with
// them directly and the edge may sit inside an open group.
CommandResult measure_from_edge(Session& session, EdgeId edge, const Vec3& to) {
  const Segment ends = QM_TRY(edge_world_points(session.model, session.edit_path, edge));
  const AnnotationId guide = QM_TRY(store_annotation(session, QM_TRY(parallel_guide(ends, to))));
  Json answer = distance_json(session, point_segment_distance(to, ends.a, ends.b));
  answer["guide"] = guide;
  return answer;
}

// Chooses between three jobs in a fixed order. An edge argument comes first, and `from`, `length`
// and `guide` are then ignored. Next a `length` turns the measurement into a resize, which ignores
// `guide`. Only what remains is a plain measurement with an optional guide point.
CommandResult tape_measure(Session& session, const Args& args) {
  const Vec3 to = QM_TRY(args.point("to"));
  if (const std::optional<EdgeId> edge = QM_TRY(arg_edge(args))) return measure_from_edge(session, *edge, to);
  const Vec3 from = QM_TRY(args.point("from"));
  const double measured = distance(from, to);
  if (const std::optional<double> length = QM_TRY(args.optional_length("length"))) {
    const bool confirm = QM_TRY(args.flag_or("confirm", false));
    // The distance is passed on as `measured`, so resize_model takes it as given and has no need
    // of the two points. `confirm` must travel along as well, or the resize would keep asking for
    // confirmation.
    const Json resize{{"measured", measured}, {"length", *length}, {"confirm", confirm}};
    return resize_model(session, {"resize_model", resize, args.unit()});
  }
  Json answer = distance_json(session, measured);
  if (QM_TRY(args.flag_or("guide", false))) {
    // The guide point remembers where it was measured from only if the two points are more than
    // kTolerance apart. Measuring from a point to itself therefore stores a lone point instead of
    // a zero-length connection.
    const GuidePoint guide{to, measured > kTolerance ? std::optional(from) : std::nullopt};
    answer["guide"] = QM_TRY(store_annotation(session, guide));
  }
  return answer;
}

// Builds the guide direction in three steps: take a reference direction, flatten it into the plane
// perpendicular to `normal`, then turn it by the angle about `normal`. With normal (0, 0, 1),
// reference (1, 0, 1) and 180 degrees, the reference flattens to (1, 0, 0) and the guide runs
// along (-1, 0, 0).
CommandResult protractor(Session& session, const Args& args) {
  const Vec3 center = QM_TRY(args.point("center"));
  if (!args.has("angle")) return args.invalid(R"(`angle` (degrees or "rise:run") is required)");
  const double angle = QM_TRY(bounded_radians(args, QM_TRY(angle_in_degrees(args))));
  const Vec3 normal = QM_TRY(direction_or_up(args, "normal"));
  const Vec3 reference = QM_TRY(optional_direction(args, "reference")).value_or(plane_axes_for_normal(normal).x);
  // A reference parallel to the normal has no part left in the plane, so there is nothing to
  // normalize and the result is empty. Turning such a reference about the normal could not express
  // an angle.
  const std::optional<Vec3> base = vec3_normalize_checked(perpendicular_part(reference, normal));
  if (!base) return args.invalid("`reference` must not be parallel to `normal`");
  const Vec3 direction = rotate_vector(*base, normal, angle);
  const AnnotationId guide = QM_TRY(store_annotation(session, GuideLine{center, direction}));
  return Json{{"guide", guide}, {"direction", direction}};
}

// Only `origin` is required. A direction that is left out is taken from the old axes, so moving
// the origin alone keeps their orientation.
EngineResult<DrawingAxes> moved_axes(const DrawingAxes& old, const Args& args) {
  const Vec3 origin = QM_TRY(args.point("origin"));
  const Vec3 x = QM_TRY(optional_direction(args, "x")).value_or(old.x);
  // If the new x runs along the old y, keeping that y would leave two parallel axes and the
  // command would fail although the caller gave just one direction. The cross product supplies a
  // perpendicular instead: with old axes along the world axes and x = (0, 1, 0), y becomes (-1, 0,
  // 0).
  const Vec3 usual_y = vectors_parallel(x, old.y, 1e-6) ? cross(old.z, x) : old.y;
  const Vec3 y = QM_TRY(optional_direction(args, "y")).value_or(usual_y);
  const std::optional<DrawingAxes> axes = make_drawing_axes(origin, x, y);
  if (!axes) return args.invalid("`x` and `y` must be non-zero and not parallel");
  return *axes;
}

// With `reset` the default-constructed axes are stored and the other arguments are not looked at.
// The model is opened for writing only after the new axes have been worked out, so a refused
// argument leaves the old ones in place.
CommandResult set_axes(Session& session, const Args& args) {
  DrawingAxes axes;
  if (!QM_TRY(args.flag_or("reset", false))) axes = QM_TRY(moved_axes(session.model.annotations.axes, args));
  model_mut(session).annotations.axes = axes;
  return Json{{"origin", axes.origin}, {"x", axes.x}, {"y", axes.y}, {"z", axes.z}};
}

// The unused id is there because erase_if in delete_guides calls this with both the key and the
// value of an entry.
bool is_guide(AnnotationId, const Annotation& annotation) {
  return std::holds_alternative<GuideLine>(annotation.kind) || std::holds_alternative<GuidePoint>(annotation.kind);
}

// The result is a refusal, not a yes or no: empty means the command is available, and a text gives
// the reason it is not. One guide is enough, so the search stops at the first.
Refusal guides_exist(const Session& session) {
  for (const auto& [id, annotation] : session.model.annotations.items) {
    if (is_guide(id, annotation)) return std::nullopt;
  }
  return "there are no guides";
}

// Annotations of other kinds stay in the same container untouched. The count covers removed guides
// only, and is zero when there were none.
CommandResult delete_guides(Session& session, const Args&) {
  return Json{{"count", model_mut(session).annotations.items.erase_if(is_guide)}};
}

// Without `show` the current state is flipped, since the default is its opposite. model_mut is
// called only for a real change, so asking for the state already in force does not open the model
// for writing.
CommandResult view_guides(Session& session, const Args& args) {
  const bool shown = session.model.annotations.show_guides;
  const bool show = QM_TRY(args.flag_or("show", !shown));
  if (show != shown) model_mut(session).annotations.show_guides = show;
  return Json{{"show", show}};
}

// A direction makes it a guide line, and `from` is then not read. Otherwise it is a guide point,
// whose `from` may stay empty.
EngineResult<AnnotationKind> described_guide(const Args& args) {
  const Vec3 point = QM_TRY(args.point("point"));
  if (const auto direction = QM_TRY(optional_direction(args, "direction"))) return GuideLine{point, *direction};
  return GuidePoint{point, QM_TRY(args.optional_point("from"))};
}

CommandResult add_guide(Session& session, const Args& args) {
  const AnnotationId id = QM_TRY(store_annotation(session, QM_TRY(described_guide(args))));
  return Json{{"id", id}};
}

}  // namespace

// Both entries are marked as changing the model because of their side effects: protractor stores a
// guide, and tape_measure may store one or resize the model, even though a plain measurement
// changes nothing.
CommandList measuring_commands() {
  return {
      {.id = "tape_measure",
       .label = "Tape Measure",
       .shortcut = "T",
       .menu = {"Tools", "Tape Measure"},
       .doc = R"({"from": [x,y,z], "to": [x,y,z], "guide"?: false} → {"distance", "text", "guide"?} — measure )"
              R"((guide: also a guide point at `to`); or {"edge": "e3", "to": p} → a guide line through p parallel )"
              R"(to the edge; or {"from", "to", "length": L, "confirm"?: false} → resize (see resize_model). )"
              R"(Interactive: click-drag from an edge = parallel guide, from a point = guide point, Ctrl toggles )"
              R"(guide creation, typed length places the guide; after measuring, a typed length asks to resize the )"
              R"(model.)",
       .run = tape_measure,
       .changes_model = true},
      {.id = "protractor",
       .label = "Protractor",
       .menu = {"Tools", "Protractor"},
       .doc = R"({"center": [x,y,z], "angle": degrees | "rise:run", "reference"?: [1,0,0], "normal"?: [0,0,1]} )"
              R"(→ {"guide"} — an angled guide line through `center`, `angle` from `reference` about `normal`. )"
              R"(Interactive: click the centre, click the base line, click or type the angle; Ctrl toggles guide )"
              R"(creation.)",
       .run = protractor,
       .changes_model = true},
  };
}

// add_guide and resize_model have no menu entry. The handler of resize_model is also called
// directly by tape_measure when a length is given, so a change to its arguments must be made there
// too.
CommandList construction_commands() {
  return {
      {.id = "axes",
       .label = "Axes",
       .menu = {"Tools", "Axes"},
       .doc = R"({"origin": [x,y,z], "x"?: [1,0,0], "y"?: [0,1,0]} or {"reset": true} → {"origin", "x", "y", "z"} )"
              R"(— the drawing axes used by inference and typed coordinates. Interactive: click the origin, the red )"
              R"(direction, the green direction.)",
       .run = set_axes,
       .changes_model = true},
      {.id = "delete_guides",
       .label = "Delete Guides",
       .menu = {"Edit", "Delete Guides"},
       .doc = R"({} → {"count"})",
       .enabled = guides_exist,
       .run = delete_guides,
       .changes_model = true},
      {.id = "view_guides",
       .label = "Guides",
       .menu = {"View", "Guides"},
       .doc = R"({"show"?: bool} → {"show"} — toggles when `show` is absent)",
       .run = view_guides,
       .changes_model = true},
      {.id = "add_guide",
       .label = "Add Guide",
       .doc = R"({"point": [x,y,z], "direction"?: [x,y,z], "from"?: [x,y,z]} → {"id"} — a guide line (with )"
              R"(`direction`) or a guide point)",
       .run = add_guide,
       .changes_model = true},
      {.id = "resize_model",
       .label = "Resize Model",
       .doc = R"({"length": L, "measured": d | "from": p, "to": q, "confirm"?: false} — scales the model (or the )"
              R"(open group/component) by L/d about the origin. Without "confirm": true nothing changes and )"
              R"({"confirm_required": true, "message"} comes back.)",
       .run = resize_model,
       .changes_model = true},
  };
}

}  // namespace qm
