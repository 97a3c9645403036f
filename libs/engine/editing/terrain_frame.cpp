/*
 * Resolves a terrain to its owner and a pair of matrices, and carries points, lengths and areas
 * across them. What enters the terrain goes through the inverse, and what is measured back in the
 * open context goes through the transform. When the open context is the terrain, the frame has no
 * instance and both matrices stay at their defaults, so callers need no second path.
 */
#include "engine/editing/terrain_frame.h"

#include <algorithm>
#include <cmath>

#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/core/model.h"
#include "model/terrain/plan_rings.h"

namespace qm {

EngineResult<TerrainFrame> terrain_frame(const Session& session, InstanceId id) {
  const Entities& context = open_entities(session);
  const ComponentInstance* instance = instance_by_id(context, id);
  if (!instance) return fail(CommandError(ModelError::missing_entity(id)));
  if (instance->locked) return failed("the group is locked (Edit > Unlock)");
  // Heights are later converted by a single matrix element, which holds only while the group's
  // vertical stays vertical.
  if (!transform_keeps_horizontal(instance->transform)) {
    return failed("the terrain group must be upright (its blue axis vertical)");
  }
  const std::optional<Mat4> inverse = mat4_inverse(instance->transform);
  if (!inverse) return failed("the terrain group has a degenerate transform");
  return TerrainFrame{Owner{instance->definition}, id, instance->transform, *inverse};
}

TerrainFrame open_context_frame(const Session& session) { return {edit_context(session), std::nullopt, {}, {}}; }

std::optional<TerrainFrame> resolve_terrain_frame(const Session& session, const IndexSource& face) {
  if (!std::holds_alternative<FaceId>(face.id)) return std::nullopt;
  const InstancePath& open = session.edit_path;
  // The face must lie inside the open group. With the path {a} open, a face at {a} belongs to the
  // open context, one at {a, b} to the group b, and one at {a, b, c} is too deep and gives none.
  if (face.path.size() < open.size() || !std::equal(open.begin(), open.end(), face.path.begin())) return std::nullopt;
  if (face.path.size() == open.size()) return open_context_frame(session);
  if (face.path.size() > open.size() + 1) return std::nullopt;
  auto frame = terrain_frame(session, face.path[open.size()]);
  // The reason is dropped here: a locked, tilted or degenerate group simply counts as no terrain.
  return frame ? std::optional(std::move(*frame)) : std::nullopt;
}

Vec3 transform_point(const TerrainFrame& frame, const Vec3& point) {
  return mat4_transform_point(frame.inverse, point);
}

std::vector<Vec2> plan_in_frame(const TerrainFrame& frame, std::span<const Vec3> points) {
  std::vector<Vec2> plan;
  plan.reserve(points.size());
  for (const Vec3& point : points) {
    const Vec3 local = transform_point(frame, point);
    plan.push_back({local.x, local.y});
  }
  return plan;
}

double transform_axis_scale(const TerrainFrame& frame, double length) {
  return qm::length(mat4_transform_vector(frame.inverse, {length, 0, 0}));
}

// Element 10 takes z to z and keeps the sign. In a group stretched to twice its height it is 0.5,
// so a rise of 6 becomes 3; in one mirrored vertically it is negative, which is why
// transform_length takes the absolute value.
double transform_height(const TerrainFrame& frame, double height) { return height * frame.inverse.m[10]; }

double transform_length(const TerrainFrame& frame, double length, Lying lying) {
  return lying == Lying::Upright ? std::abs(transform_height(frame, length)) : transform_axis_scale(frame, length);
}

double frame_height_scale(const TerrainFrame& frame) {
  return qm::length(mat4_transform_vector(frame.transform, {0, 0, 1}));
}

double open_context_length(const TerrainFrame& frame, std::span<const Vec2> line, bool closed) {
  double total = 0;
  // Four points make three pieces when open and four when closed. An empty line takes the first
  // branch, as 0 - 1 would wrap round to a huge count.
  const std::size_t pieces = closed || line.empty() ? line.size() : line.size() - 1;
  for (std::size_t i = 0; i < pieces; ++i) {
    const Vec2 d = line[(i + 1) % line.size()] - line[i];
    total += qm::length(mat4_transform_vector(frame.transform, {d.x, d.y, 0}));
  }
  return total;
}

double open_context_surface_area(const TerrainFrame& frame, const TerrainMesh& surface) {
  TerrainMesh placed = surface;
  // Under uneven scaling the area changes with the slope of each triangle, so the points are
  // placed first and no single factor is applied.
  for (Vec3& p : placed.points) p = mat4_transform_point(frame.transform, p);
  return mesh_surface_area(placed);
}

Json entity_ref_json_or_null(const TerrainFrame& frame) {
  return frame.instance ? Json(id_text(*frame.instance)) : Json(nullptr);
}

}  // namespace qm
