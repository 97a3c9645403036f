#pragma once

#include <optional>
#include <string>

#include "engine/error.h"
#include "geom/segment.h"
#include "model/view/annotation.h"

// Making guides, dimensions and texts. Annotations belong to no container, so all here is in world coordinates.
namespace qm {

struct Model;
struct Session;

/// Adds an annotation, shown. A dimension or a text goes on the active tag, a guide on Untagged.
EngineResult<AnnotationId> store_annotation(Session& session, AnnotationKind kind);

/// The ends of an edge of the container at `path`.
ModelResult<Segment> edge_world_points(const Model& model, const InstancePath& path, EdgeId edge);

/// The guide through `point` that runs as `line` does.
ModelResult<GuideLine> parallel_guide(const Segment& line, const Vec3& point);

/// The dimension of an edge of the open context, attached to it and still without an offset.
ModelResult<LinearDimension> linear_from_edge(const Session& session, EdgeId edge);

/// The same for the circle that the edge is a chord of, still without a leader; none when it is no part of an arc.
std::optional<RadialDimension> radial_from_edge(const Session& session, EdgeId edge);

/// The unit vector in the circle's plane from its centre towards `point`.
Vec3 radial_direction(const RadialDimension& dimension, const Vec3& point);

/// Where a leader to the entity starts: at a vertex, or in the middle of an edge or a face.
std::optional<Vec3> entity_anchor_point(const Model& model, const Attachment& entity);

/// The length of an edge, the area of a face or the name of a component; otherwise `point` along the drawing axes.
std::string default_leader_text(const Model& model, const std::optional<Attachment>& entity, const Vec3& point);

}  // namespace qm
