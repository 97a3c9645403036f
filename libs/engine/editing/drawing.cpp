/*
 * Draws lines, outlines, circles, arcs and freehand strokes into the open context and reports what
 * came of them. Each shape is a function that a common helper runs on the open entities, comparing
 * ids to find the new faces. Shape data that can be refused is checked before the entities are
 * touched.
 */
#include "engine/editing/drawing.h"

#include "base/function_ref.h"
#include "engine/edit_context.h"
#include "engine/session.h"
#include "geom/polygon.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/edit/arcs.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"

namespace qm {
namespace {

using ShapeDrawing = FunctionRef<ModelResult<DrawResult>(Entities&)>;

EngineResult<Drawn> draw_in_context(Session& session, ShapeDrawing draw) {
  Entities& entities = open_entities_mut(session);
  // It has to be read before drawing, since drawing moves the counter: at 40, faces from 41 on
  // count as new. This also finds faces that the shape's own result does not name.
  const FaceId first_new{entities.next_id + 1};
  DrawResult shape = QM_TRY(draw(entities));
  Drawn drawn{.edges = std::move(shape.edges), .face = shape.face, .curve = shape.curve};
  for (const auto& [id, face] : entities.faces.from(first_new)) drawn.faces.push_back(id);
  return drawn;
}

// The edges run along the arc, then from the centre to its start, then from its end back to the
// centre. Face and curve stay as the bare arc reported them; what the radii close is not entered
// here.
ModelResult<DrawResult> draw_pie(Entities& entities, const ArcData& arc, std::uint64_t segments) {
  DrawResult pie = QM_TRY(draw_arc(entities, arc, segments));
  append_ids(pie.edges, QM_TRY(draw_edge(entities, arc.center, arc.point_at(arc.start_angle))));
  append_ids(pie.edges, QM_TRY(draw_edge(entities, arc.point_at(arc.end_angle), arc.center)));
  return pie;
}

}  // namespace

Drawn joined_drawings(const Session& session, std::span<const Drawn> parts) {
  Drawn drawn;
  for (const Drawn& part : parts) {
    append_ids(drawn.edges, part.edges);
    append_ids(drawn.faces, part.faces);
  }
  const Entities& entities = open_entities(session);
  // An edge or face from an earlier part may since have been split or replaced, so each id is
  // checked against the entities as they are now. The joined result names no single face or curve.
  std::erase_if(drawn.edges, [&](EdgeId edge) { return !entities.edges.contains(edge); });
  std::erase_if(drawn.faces, [&](FaceId face) { return !entities.faces.contains(face); });
  return drawn;
}

EngineResult<Drawn> add_line(Session& session, std::span<const Vec3> points, bool closed) {
  if (points.size() < 2) return failed("a line needs at least two points");
  std::vector<Vec3> course(points.begin(), points.end());
  // Three points a, b, c become the course a, b, c, a, which makes three lines.
  if (closed) course.push_back(points.front());
  return draw_in_context(session, [&](Entities& entities) -> ModelResult<DrawResult> {
    return DrawResult{.edges = QM_TRY(draw_polyline(entities, course))};
  });
}

EngineResult<Drawn> add_rectangle(Session& session, std::span<const Vec3> corners) {
  return draw_in_context(session, [&](Entities& entities) { return draw_polygon(entities, corners); });
}

EngineResult<Drawn> add_circle(Session& session, const CircleShape& shape) {
  const ArcData arc = QM_TRY(circle_arc(shape));
  return draw_in_context(session, [&](Entities& entities) { return draw_arc(entities, arc, shape.segments); });
}

EngineResult<Drawn> add_arc(Session& session, const ArcPlacement& arc, std::uint64_t segments, ArcForm form) {
  const ArcData data = QM_TRY(ok_or(arc_from_placement(arc), ModelError::degenerate("arc")));
  const auto draw = form == ArcForm::Pie ? draw_pie : draw_arc;
  Drawn drawn = QM_TRY(draw_in_context(session, [&](Entities& entities) { return draw(entities, data, segments); }));
  // The pie's face comes from the list of new faces, of which the last has the highest id. A pie
  // that made no new face reports none.
  if (form == ArcForm::Pie) drawn.face = drawn.faces.empty() ? std::nullopt : std::optional(drawn.faces.back());
  // Inference works in world coordinates, and it hears of the arc only once the drawing has
  // succeeded.
  infer_add_recent_segment(session.inference, context_to_world(session, arc.center),
                           context_to_world(session, arc.start));
  return drawn;
}

bool stroke_makes_face(std::span<const Vec3> points, bool closed) {
  return closed && points.size() > 2 && polygon_is_planar(points, kTolerance);
}

EngineResult<Drawn> draw_stroke(Session& session, std::span<const Vec3> points, bool closed) {
  // A closed stroke that is not flat, or has only two points, is still closed, but as plain lines.
  return stroke_makes_face(points, closed) ? add_rectangle(session, points) : add_line(session, points, closed);
}

}  // namespace qm
