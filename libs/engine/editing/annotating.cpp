/*
 * Turns entities into world-space guides, dimensions and leader texts. The functions that take a
 * path or an attachment first find the container, measure in its coordinates and carry the result
 * to the world with the path's transform. A radial dimension starts instead from the open context,
 * where it uses the arc stored on the edge or, without one, a circle that inference suggests. Only
 * the storing function changes the model; the rest read it and hand back a value for the caller to
 * complete.
 */
#include "engine/editing/annotating.h"

#include <algorithm>
#include <cmath>

#include "base/overloaded.h"
#include "engine/drawing_plane.h"
#include "engine/edit_context.h"
#include "engine/session.h"
#include "engine/typed_entry.h"
#include "geom/polygon.h"
#include "infer/curves.h"
#include "model/core/tolerances.h"
#include "model/core/walk.h"
#include "model/edit/transform.h"
#include "model/topology/lookups.h"
#include "model/view/annotations.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

/// The container that holds the entity; null when either is gone.
const Entities* container_of(const Model& model, const Attachment& entity) {
  const Entities* entities = entities_at_path(model, entity.path);
  return entities && entity_exists(*entities, entity.id) ? entities : nullptr;
}

struct Circle {
  Vec3 centre;
  double radius;

  bool passes(const Vec3& point) const {
    // The tolerance grows with the circle, so that rounding on a large one does not throw its
    // points off: a radius of 2000 allows 0.2 either way, as long as kTolerance is smaller than
    // that.
    return std::abs(distance(point, centre) - radius) <= std::max(0.0001 * radius, kTolerance);
  }
};

/// The unit normal of the plane through a chord and its centre.
std::optional<Vec3> chord_normal(const Vec3& centre, const Segment& chord) {
  // The cross product vanishes when the centre is in line with both ends, so a chord that is a
  // diameter has no normal.
  return vec3_normalize_checked(cross(chord.a - centre, chord.b - centre));
}

/// Whether an edge beside this one goes on round the circle by a step as short. Without that, every side of a
/// terrace would count as an arc about the pond in its middle.
bool is_carried_on(const Entities& entities, EdgeId id, const Circle& circle) {
  const double step = edge_length(entities, id).value();
  const double slack = std::max(0.001 * step, kTolerance);
  // A chord as long as the radius is the side of a hexagon, so six equal steps are the coarsest
  // circle accepted. A square about a centre at distance 10 has sides of 14.14 and is refused
  // here.
  if (step > circle.radius + slack) return false;
  for (const VertexId end : entities.edges.at(id).v) {
    for (const EdgeId next : entities.vertices.at(end).edges) {
      const Segment ends = edge_points(entities, next).value();
      const bool alike = std::abs(distance(ends.a, ends.b) - step) <= slack;
      // The edge is in the lists of its own vertices, and without the id test it would vouch for
      // itself.
      if (next != id && alike && circle.passes(ends.a) && circle.passes(ends.b)) return true;
    }
  }
  return false;
}

/// The smallest circle that inference knows and that the edge is a part of, in the open context.
std::optional<Circle> inferred_circle(const Session& session, EdgeId id, const Segment& chord) {
  const Entities& entities = open_entities(session);
  std::optional<Circle> best;
  const auto consider = [&](const Vec3& centre, const auto& is_on_its_arc) {
    // The radius is measured to the chord's first end, which leaves only the second end to be
    // tested against the circle.
    const Circle circle{centre, distance(centre, chord.a)};
    if (circle.radius <= kTolerance || !circle.passes(chord.b) || !chord_normal(centre, chord)) return;
    // The size is compared first, so the arc test runs only for a circle that would win. Of two
    // equal radii the first one found stays.
    if ((!best || circle.radius < best->radius) && is_on_its_arc(circle)) best = circle;
  };
  // A bare centre says nothing about this edge, so a neighbouring edge has to confirm the circle.
  for (const Vec3& centre : curve_centres(entities)) {
    consider(centre, [&](const Circle& circle) { return is_carried_on(entities, id, circle); });
  }
  // A recent centre comes with a point of its arc, which replaces the neighbour test. Both are
  // kept in world coordinates and must be brought into the context before they are compared with
  // the chord.
  for (const RecentCentre& recent : session.inference.recent_centres) {
    consider(world_to_context(session, recent.centre),
             [&](const Circle& circle) { return circle.passes(world_to_context(session, recent.arc_point)); });
  }
  return best;
}

// Null both for an edge without a curve and for a curve that is not an arc. The edge itself must
// exist.
const ArcData* arc_of_edge(const Entities& entities, EdgeId id) {
  const std::optional<CurveId> curve = entities.edges.at(id).curve;
  return curve ? entities.curves.at(*curve).arc() : nullptr;
}

std::string coordinates_text(const Model& model, const Vec3& point) {
  return format_point_with_units(along_drawing_axes(model, point), model.units);
}

}  // namespace

EngineResult<AnnotationId> store_annotation(Session& session, AnnotationKind kind) {
  // This has to be settled before `kind` is moved from below.
  const bool guide = std::holds_alternative<GuideLine>(kind) || std::holds_alternative<GuidePoint>(kind);
  const TagId active = session.model.tags.active;
  // The active tag counts only while the tag table still has it; otherwise the annotation is
  // untagged.
  const TagId tag = !guide && session.model.tags.tags.contains(active) ? active : kUntagged;
  return QM_TRY(add_annotation(model_mut(session).annotations, {.kind = std::move(kind), .tag = tag}));
}

ModelResult<Segment> edge_world_points(const Model& model, const InstancePath& path, EdgeId edge) {
  const Entities* entities = container_of(model, {path, edge});
  if (!entities) return fail(ModelError::missing_entity(edge));
  // Finding the container has proved that the path resolves and the edge exists, so neither
  // value() here can fail.
  const Mat4 to_world = path_transform(model, path).value();
  const Segment ends = edge_points(*entities, edge).value();
  return Segment{mat4_transform_point(to_world, ends.a), mat4_transform_point(to_world, ends.b)};
}

ModelResult<GuideLine> parallel_guide(const Segment& line, const Vec3& point) {
  // Only the direction of the line matters, not its length: from (0,0,0) to (3,4,0) it is
  // (0.6,0.8,0). A line whose ends coincide has none and is an error.
  const Vec3 direction = QM_TRY(ok_or(vec3_normalize_checked(line.b - line.a), ModelError::zero_length_edge()));
  return GuideLine{point, direction};
}

ModelResult<LinearDimension> linear_from_edge(const Session& session, EdgeId edge) {
  const Segment ends = QM_TRY(edge_world_points(session.model, session.edit_path, edge));
  return LinearDimension{.start = ends.a, .end = ends.b, .attached = {{session.edit_path, edge}}};
}

std::optional<RadialDimension> radial_from_edge(const Session& session, EdgeId edge) {
  const Entities& entities = open_entities(session);
  const std::optional<Segment> chord = edge_points(entities, edge);
  // This also guards the lookup of the arc, which requires the edge to exist.
  if (!chord) return std::nullopt;
  const ArcData* arc = arc_of_edge(entities, edge);
  // A stored arc takes precedence; inference is asked only when the edge has none.
  const std::optional<Circle> circle = arc ? Circle{arc->center, arc->radius} : inferred_circle(session, edge, *chord);
  const std::optional<Vec3> normal = circle ? chord_normal(circle->centre, *chord) : std::nullopt;
  if (!normal) return std::nullopt;

  // Where another line has split a segment of an arc, its ends lie a little inside the circle.
  const Vec3 spoke = (chord->a - circle->centre) * (circle->radius / distance(chord->a, circle->centre));
  const Mat4 to_world = edit_context_transform(session);
  // The radius is the length of the transformed spoke, so it includes the scale of the context: 10
  // inside a group scaled by 2 gives 20. With uneven scaling it depends on where the chord starts.
  return RadialDimension{.center = mat4_transform_point(to_world, circle->centre),
                         .normal = mat4_transform_normal(to_world, *normal).value_or(*normal),
                         .radius = length(mat4_transform_vector(to_world, spoke)),
                         .attached = {{session.edit_path, edge}}};
}

Vec3 radial_direction(const RadialDimension& dimension, const Vec3& point) {
  // With the centre at the origin and the normal along z, (3,4,7) gives (0.6,0.8,0). A point
  // straight above the centre has no part in the plane, and the plane's x axis stands in for it.
  return vec3_normalize_checked(perpendicular_part(point - dimension.center, dimension.normal))
      .value_or(plane_axes_for_normal(dimension.normal).x);
}

std::optional<Vec3> entity_anchor_point(const Model& model, const Attachment& entity) {
  const Entities* entities = container_of(model, entity);
  if (!entities) return std::nullopt;
  using Corners = std::vector<Vec3>;
  // A face is anchored at the mean of its outer corners, not at its centre of area: a fifth vertex
  // at (4,2) on a square of side 4 moves the anchor from (2,2) to (2.4,2). An instance yields no
  // corners and so no anchor.
  const Corners corners = match(
      entity.id, [&](VertexId id) { return Corners{entities->vertices.at(id).position}; },
      [&](EdgeId id) { return vertex_positions(*entities, entities->edges.at(id).v); },
      [&](FaceId id) { return loop_points(*entities, entities->faces.at(id).outer); },
      [](InstanceId) { return Corners{}; });
  if (corners.empty()) return std::nullopt;
  return mat4_transform_point(path_transform(model, entity.path).value(), mean_point(corners));
}

std::string default_leader_text(const Model& model, const std::optional<Attachment>& entity, const Vec3& point) {
  const Entities* entities = entity ? container_of(model, *entity) : nullptr;
  // An attachment whose entity is gone is treated like no attachment at all.
  if (!entities) return coordinates_text(model, point);
  const auto of_edge = [&](EdgeId id) {
    const Segment ends = edge_world_points(model, entity->path, id).value();
    return format_length_with_units(model.units, distance(ends.a, ends.b));
  };
  const auto of_face = [&](FaceId id) {
    // The area is taken after the transform, so a 2 by 3 face in a group scaled by 2 reads as 24,
    // not 6.
    const FacePoints face =
        transformed(face_points(*entities, id).value(), path_transform(model, entity->path).value());
    return format_area_with_units(model.units, polygon_area(face.outer, face.holes));
  };
  const auto of_instance = [&](InstanceId id) {
    return model.definitions.at(entities->instances.at(id).definition).name;
  };
  // The text shows the point passed in; the vertex's own position is not looked up.
  const auto of_vertex = [&](VertexId) { return coordinates_text(model, point); };
  return match(entity->id, of_vertex, of_edge, of_face, of_instance);
}

}  // namespace qm
