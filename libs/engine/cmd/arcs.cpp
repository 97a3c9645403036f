// Arcs, by their centre, by a chord or through three points.

#include <cmath>

#include "engine/cmd/drawn_json.h"
#include "engine/cmd/shape_args.h"
#include "engine/command.h"
#include "engine/drawing_plane.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

EngineResult<std::uint64_t> arc_segments(const Args& args) { return segment_count(args, "segments", 1, 12); }

// Adds the arc and answers with its curve, centre and radius. The radius is measured on the
// placement, from centre to start, so it is also right for arcs that were given by a bulge or by
// three points. If `add_arc` refuses, its error is returned before any answer is built.
CommandResult finish_arc(Session& session, const ArcPlacement& arc, std::uint64_t segments,
                         ArcForm form = ArcForm::Open) {
  Json answer = curve_json(QM_TRY(add_arc(session, arc, segments, form)));
  answer["center"] = arc.center;
  answer["radius"] = distance(arc.center, arc.start);
  return answer;
}

// Serves both "arc" and "pie". The form is a template parameter because `run` takes a function of
// session and arguments alone.
template <ArcForm form>
CommandResult arc_about_centre(Session& session, const Args& args) {
  constexpr double kSmallestDegrees = 1e-6;
  const Vec3 center = QM_TRY(args.point("center"));
  const Vec3 start = QM_TRY(args.point("start"));
  const Vec3 normal = QM_TRY(direction_or_up(args, "normal"));
  const double degrees = QM_TRY(angle_in_degrees(args));
  // Written as a negated range so that a NaN angle, which fails both comparisons, is refused too.
  // A full turn is outside the range: 359 passes, 360 does not.
  if (!(std::abs(degrees) > kSmallestDegrees && std::abs(degrees) < 360)) {
    return args.invalid("`angle` must be between -360 and 360 degrees and not 0");
  }
  const std::uint64_t segments = QM_TRY(arc_segments(args));
  // Only the part of the spoke at right angles to the normal counts, so the arc lies in the plane
  // through `center`. With the centre at the origin, the normal up and `start` at (3, 0, 4), the
  // arc begins at (3, 0, 0) with radius 3, not at the given point.
  const Vec3 spoke = perpendicular_part(start - center, normal);
  // Tested after the projection, so a `start` straight above or below the centre along the normal
  // is refused as well.
  if (length(spoke) <= kTolerance) return args.invalid("`start` must not be the centre (radius 0)");
  return finish_arc(session, {center, normal, center + spoke, to_radians(degrees)}, segments, form);
}

/// The `bulge`, or else that of the minor arc of the signed `radius` over a chord of this length.
EngineResult<double> bulge_over(const Args& args, double chord) {
  const std::optional<double> bulge = QM_TRY(args.optional_length("bulge"));
  const std::optional<double> radius = QM_TRY(args.optional_length("radius"));
  // `bulge` wins when both are given, but `radius` has been read by then, so a malformed one is
  // still refused.
  if (bulge) return *bulge;
  if (!radius) return args.invalid("`bulge` or `radius` is required");
  // For example, a chord of 8 with radius 5 has its centre 3 from the chord, so the minor arc
  // rises 5 − 3 = 2. A radius of 3 cannot span that chord, whose half is 4.
  const std::optional<double> minor = minor_arc_bulge(chord, *radius);
  if (!minor) return args.invalid("`radius` is shorter than half the chord");
  return *minor;
}

CommandResult two_point_arc(Session& session, const Args& args) {
  const Vec3 start = QM_TRY(args.point("start"));
  const Vec3 end = QM_TRY(args.point("end"));
  const Vec3 normal = QM_TRY(direction_or_up(args, "normal"));
  const std::uint64_t segments = QM_TRY(arc_segments(args));
  const double bulge = QM_TRY(bulge_over(args, distance(start, end)));
  // A positive bulge goes towards normal × (end − start). From (0, 0, 0) to (8, 0, 0) with the
  // normal up that is +y, so a bulge of 2 takes the arc through (4, 2, 0).
  const std::optional<ArcPlacement> arc = arc_from_bulge(start, end, normal, bulge);
  if (!arc) return args.invalid("the ends must differ and the bulge must not be 0");
  return finish_arc(session, *arc, segments);
}

// Reads no `normal`, since three points that are not on one line already fix the plane, the centre
// and the direction of travel.
CommandResult three_point_arc(Session& session, const Args& args) {
  const Vec3 start = QM_TRY(args.point("start"));
  const Vec3 through = QM_TRY(args.point("through"));
  const Vec3 end = QM_TRY(args.point("end"));
  const std::uint64_t segments = QM_TRY(arc_segments(args));
  const std::optional<ArcPlacement> arc = arc_through_points(start, through, end);
  if (!arc) return args.invalid("the three points must differ and not lie on one line");
  return finish_arc(session, *arc, segments);
}

}  // namespace

// "arc" and "pie" differ only in the form passed to the shared template; a pie also answers with
// its "face".
CommandList arc_commands() {
  return {
      {.id = "arc",
       .label = "Arc",
       .menu = {"Draw", "Arcs", "Arc"},
       .doc = R"({"center": [x,y,z], "start": [x,y,z], "angle": degrees (+ = counter-clockwise around the normal), )"
              R"("normal"?: [0,0,1], "segments"?: 12} → {"edges", "faces", "center", "radius"})",
       .run = arc_about_centre<ArcForm::Open>,
       .changes_model = true},
      {.id = "two_point_arc",
       .label = "2 Point Arc",
       .shortcut = "A",
       .menu = {"Draw", "Arcs", "2 Point Arc"},
       .aliases = {"2_point_arc", "arc_2_point"},
       .doc = R"({"start": [x,y,z], "end": [x,y,z], "bulge": d (+ = towards normal × (end − start)) or "radius": r )"
              R"((minor arc, + side), "normal"?: [0,0,1], "segments"?: 12} → {"edges", "faces", "center", "radius"})",
       .run = two_point_arc,
       .changes_model = true},
      {.id = "three_point_arc",
       .label = "3 Point Arc",
       .menu = {"Draw", "Arcs", "3 Point Arc"},
       .aliases = {"3_point_arc", "arc_3_point"},
       .doc = R"({"start": [x,y,z], "through": [x,y,z], "end": [x,y,z], "segments"?: 12} — the arc runs from start )"
              R"(through `through` to end → {"edges", "faces", "center", "radius"})",
       .run = three_point_arc,
       .changes_model = true},
      {.id = "pie",
       .label = "Pie",
       .menu = {"Draw", "Arcs", "Pie"},
       .doc = R"({"center": [x,y,z], "start": [x,y,z], "angle": degrees, "normal"?: [0,0,1], "segments"?: 12} — an )"
              R"(arc closed by two radii → {"edges", "faces", "face", "center", "radius"})",
       .run = arc_about_centre<ArcForm::Pie>,
       .changes_model = true},
  };
}

}  // namespace qm
