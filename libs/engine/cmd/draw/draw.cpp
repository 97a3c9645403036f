// Lines and flat shapes.

#include <array>
#include <cmath>

#include "base/text.h"
#include "engine/cmd/drawn_json.h"
#include "engine/cmd/shape_args.h"
#include "engine/command.h"
#include "geom/simplify.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

// Turns the JSON arguments of the drawing commands into points, sides or circle shapes, draws them
// in the session and answers with what was drawn. Each handler takes the same path: read and check
// the arguments, work out the geometry, draw, then pick the answer that fits the shape. QM_TRY
// leaves the handler at the first failing step, so bad arguments are refused before anything is
// drawn. Line and freehand share the reading of points, circle and polygon share the reading of a
// circle, and both ways of giving a rectangle end in the same pair of sides.
EngineResult<std::vector<Vec3>> line_points(const Args& args) {
  std::vector<Vec3> points = QM_TRY(args.points("points"));
  if (points.size() < 2) return args.invalid("`points` needs at least two points");
  return points;
}

// Whether the line closes is decided by the flag alone; unlike `freehand`, this does not look for
// a last point that repeats the first.
CommandResult line(Session& session, const Args& args) {
  const std::vector<Vec3> points = QM_TRY(line_points(args));
  const bool closed = QM_TRY(args.flag_or("closed", false));
  return lines_json(QM_TRY(add_line(session, points, closed)));
}

using Sides = std::array<Vec3, 2>;

// Splits the diagonal into its parts along the axes and drops those within kTolerance of zero. A
// diagonal of (4, 0, 3) leaves (4, 0, 0) and (0, 0, 3), an upright rectangle in the xz plane.
// Signs are kept, so `opposite` may lie on either side of `corner`.
EngineResult<Sides> sides_of_diagonal(const Args& args, const Vec3& diagonal) {
  std::vector<Vec3> sides;
  for (const Vec3& axis : {kUnitX, kUnitY, kUnitZ}) {
    if (std::abs(dot(diagonal, axis)) > kTolerance) sides.push_back(component_product(diagonal, axis));
  }
  // Three parts would span a box and fewer than two a line or a point; two are needed to fix a
  // flat rectangle.
  if (sides.size() != 2) return args.invalid("`corner` and `opposite` must differ in exactly two coordinates");
  return Sides{sides[0], sides[1]};
}

// Lays the width along the first axis named by `plane` and the height along the second: [4, 3] in
// "xz" gives (4, 0, 0) and (0, 0, 3). Lengths near zero pass here and are refused by `rectangle`.
EngineResult<Sides> sides_of_size(const Args& args) {
  const Json* size = args.find("size");
  if (!size || !size->is_array()) return args.invalid("`size` ([w, h]) or `opposite` is required");
  if (size->size() != 2) return args.invalid("`size` must be [w, h]");
  const auto side_length = [&](const Json& value) -> EngineResult<double> {
    const std::optional<double> inches = parse_length_value(value, args.unit());
    if (!inches) return args.invalid("`size`: {} is not a length", value_preview(value));
    return *inches;
  };
  const double width = QM_TRY(side_length(size->front()));
  const double height = QM_TRY(side_length(size->back()));

  // The word is compared in lower case, so "XZ" is accepted too.
  const std::string plane = ascii_lower(QM_TRY(args.text_or("plane", "xy")));
  if (plane == "xy") return Sides{width * kUnitX, height * kUnitY};
  if (plane == "xz") return Sides{width * kUnitX, height * kUnitZ};
  if (plane == "yz") return Sides{width * kUnitY, height * kUnitZ};
  return args.invalid(R"(`plane` must be "xy", "xz" or "yz", got {})", first_chars(plane, 20));
}

CommandResult rectangle(Session& session, const Args& args) {
  const Vec3 corner = QM_TRY(args.point("corner"));
  const std::optional<Vec3> opposite = QM_TRY(args.optional_point("opposite"));
  // `opposite` wins when both forms are given; `size` is then not read.
  const auto [u, v] = QM_TRY(opposite ? sides_of_diagonal(args, *opposite - corner) : sides_of_size(args));
  // Checked for both forms at once, because a side this short would leave a rectangle without
  // area.
  if (length(u) <= kTolerance || length(v) <= kTolerance) return args.invalid("both sides must be longer than 0.001\"");
  // The corners run around the outline, so neighbours in the array share an edge; swapping the
  // last two would make the outline cross itself.
  return outline_json(QM_TRY(add_rectangle(session, std::array{corner, corner + u, corner + u + v, corner + v})));
}

// `count_key` names the argument that holds the number of sides, since circles call it `segments`
// and polygons `sides`. The lower limit is the same for both.
EngineResult<CircleShape> circle_shape(const Args& args, std::string_view count_key, std::uint64_t default_count) {
  CircleShape shape;
  shape.center = QM_TRY(args.point("center"));
  shape.radius = QM_TRY(args.length("radius"));
  shape.normal = QM_TRY(direction_or_up(args, "normal"));
  shape.segments = QM_TRY(segment_count(args, count_key, kMinCircleSegments, default_count));
  return shape;
}

CommandResult circle(Session& session, const Args& args) {
  return curve_json(QM_TRY(add_circle(session, QM_TRY(circle_shape(args, "segments", 24)))));
}

// A polygon is drawn as a circle of few segments with a flag set, so it goes through the same
// drawing call as `circle`.
CommandResult polygon(Session& session, const Args& args) {
  CircleShape shape = QM_TRY(circle_shape(args, "sides", 6));
  shape.polygon = true;
  // Applied last, as it converts a finished shape. For six sides and a radius of 10 to the middle
  // of a side, the vertices lie at 10 / cos 30°, about 11.55.
  if (QM_TRY(args.flag_or("circumscribed", false))) shape = circumscribed(shape);
  return curve_json(QM_TRY(add_circle(session, shape)));
}

// The edge from `corner` to `end` stays fixed as the base, and `angle` tilts the width around it,
// measured from the plane of `normal`.
CommandResult rotated_rectangle(Session& session, const Args& args) {
  const Vec3 corner = QM_TRY(args.point("corner"));
  const Vec3 end = QM_TRY(args.point("end"));
  const double width = QM_TRY(args.length("width"));
  const double angle = QM_TRY(bounded_radians(args, QM_TRY(args.number_or("angle", 0))));
  const Vec3 normal = QM_TRY(direction_or_up(args, "normal"));
  // Equal points give the base edge no direction to set the width off from, so they are refused
  // before the corners are computed.
  if (distance(corner, end) <= kTolerance) return args.invalid("`corner` and `end` must differ");
  const auto corners = rotated_rectangle_corners(corner, end, normal, width, angle);
  if (!corners) return args.invalid("`width` must be larger than zero");
  return outline_json(QM_TRY(add_rectangle(session, *corners)));
}

CommandResult freehand(Session& session, const Args& args) {
  std::vector<Vec3> points = QM_TRY(line_points(args));
  // The limit counts the points as given, before simplification, so a long stroke is refused even
  // if the tolerance would have thinned it enough.
  if (points.size() > kMaxStrokePoints) return args.invalid("at most {} points", kMaxStrokePoints);
  points = simplify_polyline(points, std::abs(QM_TRY(args.length_or("tolerance", 0))));

  // Judged on the simplified stroke. Four points are the least that can close, three corners and
  // the repeated first one.
  const bool ends_at_start = points.size() >= 4 && distance(points.front(), points.back()) <= kTolerance;
  // A given `closed` overrides what the end points suggest.
  const bool closed = QM_TRY(args.flag_or("closed", ends_at_start));
  // A closed stroke gets its last edge from the flag, so the repeated point would add an edge of
  // no length. With `closed` false it stays, as it is then the real end of the stroke.
  if (closed && ends_at_start) points.pop_back();
  const Drawn drawn = QM_TRY(draw_stroke(session, points, closed));
  // Asked with the same points and flag that were drawn, so the answer carries a "face" entry just
  // for strokes meant to make one.
  return stroke_makes_face(points, closed) ? outline_json(drawn) : lines_json(drawn);
}

}  // namespace

// The handlers have internal linkage and are reached through this table. The defaults in the doc
// texts, 24 segments and 6 sides, repeat the numbers in `circle` and `polygon` and have to change
// with them.
CommandList draw_commands() {
  return {
      {.id = "line",
       .label = "Line",
       .shortcut = "L",
       .menu = {"Draw", "Lines", "Line"},
       .doc = R"({"points": [[x,y,z], …], "closed"?: false} → {"edges", "faces"})",
       .run = line,
       .changes_model = true},
      {.id = "rectangle",
       .label = "Rectangle",
       .shortcut = "R",
       .menu = {"Draw", "Shapes", "Rectangle"},
       .doc = R"({"corner": [x,y,z], "size": [w,h], "plane"?: "xy"|"xz"|"yz"} or {"corner", "opposite": [x,y,z]} → )"
              R"({"edges", "faces", "face"})",
       .run = rectangle,
       .changes_model = true},
      {.id = "circle",
       .label = "Circle",
       .shortcut = "C",
       .menu = {"Draw", "Shapes", "Circle"},
       .doc = R"({"center": [x,y,z], "radius": r, "normal"?: [0,0,1], "segments"?: 24} → {"edges", "faces", "face"})",
       .run = circle,
       .changes_model = true},
      {.id = "polygon",
       .label = "Polygon",
       .menu = {"Draw", "Shapes", "Polygon"},
       .doc = R"({"center": [x,y,z], "radius": r, "sides"?: 6, "normal"?: [0,0,1], "circumscribed"?: false )"
              "(radius to the middle of a side instead of a vertex)}",
       .run = polygon,
       .changes_model = true},
  };
}

// The "auto" that the doc text gives for `closed` is the end point test in `freehand`.
CommandList free_shape_commands() {
  return {
      {.id = "rotated_rectangle",
       .label = "Rotated Rectangle",
       .menu = {"Draw", "Shapes", "Rotated Rectangle"},
       .doc = R"({"corner": [x,y,z], "end": [x,y,z] (second corner: the base edge), "width": w, "angle"?: degrees )"
              R"((0 = in the plane of `normal`, 90 = standing up), "normal"?: [0,0,1]} → {"edges", "faces", "face"})",
       .run = rotated_rectangle,
       .changes_model = true},
      {.id = "freehand",
       .label = "Freehand",
       .menu = {"Draw", "Lines", "Freehand"},
       .doc = R"({"points": [[x,y,z], …], "closed"?: auto (first = last point), "tolerance"?: length (simplify the )"
              R"(stroke; default: keep every point)} → {"edges", "faces"})",
       .run = freehand,
       .changes_model = true},
  };
}

}  // namespace qm
