/*
 * Builds faces from loops and turns them over. A new face is oriented and checked, and compared
 * with those that exist, before it takes an id; only the last validity test runs on a stored face.
 * Turning a face reverses its loops and its plane together, because winding and normal have to
 * agree.
 */
#include "model/edit/faces.h"

#include <utility>

#include "geom/polygon.h"
#include "model/topology/coplanar.h"
#include "model/topology/face_builder.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {

ModelResult<FaceId> add_face_from_loops(Entities& entities, Loop outer, std::vector<Loop> inner, FaceAttrs attrs,
                                        std::optional<Vec3> facing) {
  QM_TRY(check_loop(entities, outer));
  for (const Loop& hole : inner) QM_TRY(check_loop(entities, hole));

  Face face{std::move(outer), std::move(inner), {}, std::move(attrs)};
  const FacePoints points = face_points(entities, face);
  Vec3 normal = QM_TRY(
      ok_or(vec3_normalize_checked(polygon_area_vector(points.outer)), ModelError::degenerate("zero-area face")));
  // The normal turns with the loop, since the holes below are compared with it.
  if (facing && dot(normal, *facing) < 0) {
    reverse_loop(face.outer);
    normal = -normal;
  }
  face.plane =
      QM_TRY(ok_or(plane_from_point_normal(mean_point(points.outer), normal), ModelError::degenerate("face plane")));
  for (std::size_t i = 0; i < face.inner.size(); ++i) {
    // A hole has to wind against the outer loop, so its area vector must not point along the
    // normal.
    if (dot(polygon_area_vector(points.holes[i]), normal) > 0) reverse_loop(face.inner[i]);
  }

  if (!polygon_lies_in_plane(points.outer, points.holes, face.plane)) return fail(ModelError::not_planar());
  if (repeated_edge(face)) return fail(ModelError::degenerate("loop uses an edge twice"));
  // The existing face gets neither `attrs` nor `facing`.
  if (const std::optional<FaceId> existing = find_face_with_outer_edges(entities, face.outer)) return *existing;

  const auto id = entities.take_id<FaceId>();
  restore_face(entities, id, std::move(face));
  if (!keep_face_if_valid(entities, id)) return fail(ModelError::degenerate("invalid face"));
  return id;
}

void flip_face(Entities& entities, FaceId face) {
  Face* record = entities.faces.get_mut(face);
  if (!record) return;
  for_each_loop(*record, reverse_loop);
  record->plane = record->plane.flipped();
}

ModelResult<> reverse_face(Entities& entities, FaceId face) {
  QM_TRY(require_entity(entities, face));
  flip_face(entities, face);
  // The flip has carried the paint to the other side, and this exchange brings it back.
  exchange_sides(entities.faces.at_mut(face).attrs);
  return {};
}

void take_after(Entities& entities, FaceId face, const DetachedFace& old) {
  // The flip comes first, because the front and back in `old.attrs` refer to the old facing.
  if (dot(entities.faces.at(face).plane.normal, old.plane.normal) < 0) flip_face(entities, face);
  entities.faces.at_mut(face).attrs = old.attrs;
}

void exchange_sides(FaceAttrs& attrs) {
  std::swap(attrs.front_material, attrs.back_material);
  if (attrs.uv) attrs.uv = FaceUv{attrs.uv->back, attrs.uv->front};
}

}  // namespace qm
