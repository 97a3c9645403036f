/*
 * Turns the faces and edges of one placement into items in the walk's coordinates, with inherited
 * materials and tags worked out. A small helper built from the placement's transform carries
 * points, loops and normals, and corrects for mirroring. The visitors hand items to a sink one at
 * a time; the collecting functions run them over a whole walk, with one visibility setting for the
 * instances and for their contents.
 */
#include "model/core/walk_items.h"

#include <algorithm>
#include <utility>

#include "geom/mat.h"
#include "geom/polygon.h"
#include "model/components/openings.h"
#include "model/core/tags.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// Takes geometry from a container's coordinates to a walk's.
class Carrier {
 public:
  // Keeps a reference to the transform, so it must not outlive the visit it was made from. A
  // negative determinant means mirroring: a scale of (-1, 1, 1) has determinant -1.
  explicit Carrier(const Mat4& transform)
      : transform_(transform), is_identity_(transform == Mat4{}), mirrors_(mat4_determinant(transform) < 0) {}

  Vec3 point(const Vec3& p) const { return is_identity_ ? p : mat4_transform_point(transform_, p); }

  /// A mirror turns a loop's sense around, so its points are reversed to keep the front of the face outside.
  void carry_loop(std::vector<Vec3>& loop) const {
    for (Vec3& p : loop) p = point(p);
    // Mirrored in x, the counter-clockwise triangle (0,0), (1,0), (0,1) becomes (0,0), (-1,0),
    // (0,1), which runs clockwise; reversed to (0,1), (-1,0), (0,0) it is counter-clockwise again.
    if (mirrors_) std::ranges::reverse(loop);
  }

  // Expects the loop as `carry_loop` leaves it, so that the normal agrees with the order of the
  // points. A transform can flatten the loop to no area; then the plane's normal is carried
  // instead, or used as it stands if that fails too.
  Vec3 face_normal(const Face& face, const std::vector<Vec3>& carried_outer) const {
    if (const auto normal = vec3_normalize_checked(polygon_area_vector(carried_outer))) return *normal;
    return mat4_transform_normal(transform_, face.plane.normal).value_or(face.plane.normal);
  }

 private:
  const Mat4& transform_;
  bool is_identity_;
  bool mirrors_;
};

}  // namespace

void visit_faces(const Model& model, const Visit& visit, Visibility visibility, FunctionRef<void(FaceItem&)> sink) {
  const Entities& entities = *visit.entities;
  if (entities.faces.empty()) return;
  const Carrier carrier(visit.transform);
  const UvCarrier uv_carrier(visit.transform);
  const OpeningMap openings = opening_holes(model, entities, visibility);
  for (const auto& [id, face] : entities.faces) {
    const FaceAttrs& attrs = face.attrs;
    if (visibility == Visibility::VisibleOnly && (attrs.hidden || !tag_visible(model.tags, attrs.tag))) continue;
    FacePoints points = face_points(entities, face);
    if (const auto cut = openings.find(id); cut != openings.end()) {
      // Openings join the face's own holes while both are in the container's coordinates, so that
      // they are moved and mirrored alike.
      points.holes.insert(points.holes.end(), cut->second.begin(), cut->second.end());
    }
    carrier.carry_loop(points.outer);
    for (auto& hole : points.holes) carrier.carry_loop(hole);
    const Vec3 normal = carrier.face_normal(face, points.outer);
    FaceItem item{.front_material = visit.effective_material(attrs.front_material),
                  .back_material = visit.effective_material(attrs.back_material),
                  .path = visit.path,
                  .outer = std::move(points.outer),
                  .holes = std::move(points.holes),
                  .id = id,
                  .normal = normal,
                  .tag = attrs.tag,
                  .effective_tag = visit.effective_tag(attrs.tag),
                  .uv = uv_carrier.world_maps(face),
                  .hidden = attrs.hidden};
    sink(item);
  }
}

// Does nothing when the front is painted or neither side is. A second call therefore changes
// nothing: once front none and back 5 have become front 5 and back none, the first test returns.
void face_painted_side(FaceItem& face) {
  if (face.front_material || !face.back_material) return;
  std::swap(face.front_material, face.back_material);
  std::swap(face.uv.front, face.uv.back);
  std::ranges::reverse(face.outer);
  for (auto& hole : face.holes) std::ranges::reverse(hole);
  face.normal = -face.normal;
}

void visit_edges(const Model& model, const Visit& visit, Visibility visibility,
                 FunctionRef<void(const EdgeItem&)> sink) {
  const Entities& entities = *visit.entities;
  const Carrier carrier(visit.transform);
  // One item serves all edges: its path is copied once per placement, then moved from the old
  // value into the new one for each edge.
  EdgeItem item;
  item.path = visit.path;
  for (const auto& [id, edge] : entities.edges) {
    const EdgeAttrs& attrs = edge.attrs;
    if (visibility == Visibility::VisibleOnly && !tag_visible(model.tags, attrs.tag)) continue;
    const Vertex* start = entities.vertices.get(edge.v[0]);
    const Vertex* end = entities.vertices.get(edge.v[1]);
    if (!start || !end) continue;
    item = {.material = attrs.material,
            .path = std::move(item.path),
            .id = id,
            .start = carrier.point(start->position),
            .end = carrier.point(end->position),
            .tag = attrs.tag,
            .effective_tag = visit.effective_tag(attrs.tag),
            .soft = attrs.soft,
            .smooth = attrs.smooth,
            .hidden = attrs.hidden};
    sink(item);
  }
}

std::vector<FaceItem> collect_faces(const Model& model, const WalkScope& scope, const WalkFilter& filter) {
  std::vector<FaceItem> items;
  walk_entities(model, scope, filter, [&](const Visit& visit) {
    visit_faces(model, visit, filter.visibility, [&](FaceItem& item) { items.push_back(std::move(item)); });
  });
  return items;
}

std::vector<EdgeItem> collect_edges(const Model& model, const WalkScope& scope, const WalkFilter& filter) {
  std::vector<EdgeItem> items;
  walk_entities(model, scope, filter, [&](const Visit& visit) {
    // Copied, not moved, since the visitor still needs this item's path for the next edge.
    visit_edges(model, visit, filter.visibility, [&](const EdgeItem& item) { items.push_back(item); });
  });
  return items;
}

}  // namespace qm
