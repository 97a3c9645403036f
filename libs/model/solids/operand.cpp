/*
 * Turns a container's faces and marked edges into a `SolidOperand` in the frame of an operation.
 * `solid_check` turns away what is no solid, carries each face and its texture across, makes the
 * faces look outward and hands them to `build_solid_operand`, which adds the search tree.
 * `carried_texture_maps` later redoes only the texture step for another frame, and for that it
 * relies on the operand's faces keeping the order of the container's.
 */
#include "model/solids/operand.h"

#include <algorithm>
#include <utility>

#include "model/core/face_uv.h"
#include "model/core/tolerances.h"
#include "model/edit/faces.h"
#include "model/solids/volume.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

constexpr std::size_t kMaxSolidFaces = 200'000;
/// An operand may be the result of several solids, cut up.
constexpr std::size_t kMaxOperandFaces = 800'000;

ModelResult<> require_at_most(std::size_t faces, std::size_t limit) {
  if (faces > limit) return fail(ModelError::limit_exceeded("faces in a solid"));
  return {};
}

/// A painted side without a map of its own gets one, since the default map of the new frame is another.
void carry_texture_placement(FaceAttrs& attrs, const Vec3& old_normal, const UvCarrier& carrier) {
  // A side with neither a map nor a material stays without one. A map of its own is carried even
  // if the side is unpainted.
  const auto carried = [&](const std::optional<UvMap>& own, std::optional<MaterialId> material) {
    return own || material ? carrier.carry(own.value_or(uv_axes_from_normal(old_normal))) : std::nullopt;
  };
  const FaceUv old = attrs.uv.value_or({});
  const FaceUv maps{carried(old.front, attrs.front_material), carried(old.back, attrs.back_material)};
  attrs.uv = maps.front || maps.back ? std::optional(maps) : std::nullopt;
}

/// Each material stays on the side where it showed.
void turn_inside_out(std::vector<FacePolygon>& faces) {
  for (FacePolygon& face : faces) {
    face = flip_face_polygon(std::move(face));
    exchange_sides(face.attrs);
  }
}

}  // namespace

std::vector<SolidEdge> marked_edges(const Entities& entities, const Mat4& transform) {
  std::vector<SolidEdge> marked;
  for (const auto& [id, edge] : entities.edges) {
    if (!edge.attrs.soft && !edge.attrs.smooth && !edge.attrs.hidden) continue;
    const auto [a, b] = edge_points(entities, id).value();
    marked.push_back({edge.attrs, {mat4_transform_point(transform, a), mat4_transform_point(transform, b)}});
  }
  return marked;
}

// The tree answers with positions in `faces`, so that list must not be reordered or cut down
// without building the tree anew.
std::vector<std::uint32_t> SolidOperand::faces_near(const Aabb& box) const {
  return face_tree.find_overlapping(box.grown(kTolerance));
}

bool SolidOperand::touches(const Vec3& point) const {
  // The box is a single point until `faces_near` grows it; the tree only narrows the choice, and
  // `holds` decides.
  return std::ranges::any_of(faces_near({point, point}), [&](std::uint32_t face) { return faces[face].holds(point); });
}

ModelResult<SolidOperand> build_solid_operand(std::vector<FacePolygon> faces, std::vector<SolidEdge> edges) {
  QM_TRY(require_at_most(faces.size(), kMaxOperandFaces));
  std::vector<Aabb> boxes;
  for (const FacePolygon& face : faces) {
    if (!all_points_finite(face)) return fail(ModelError::non_finite());
    // The outer loop alone bounds a face, as its holes lie within it. The boxes are taken here
    // because the faces are moved away before the tree is built.
    boxes.push_back(aabb_of(face.outer));
  }
  return SolidOperand{std::move(faces), std::move(edges), BoxTree(boxes), {}};
}

std::vector<SharedOptional<FaceUv>> carried_texture_maps(const Entities& entities, const SolidOperand& operand,
                                                         const UvCarrier& carrier) {
  std::vector<SharedOptional<FaceUv>> maps;
  maps.reserve(operand.faces.size());
  for (const auto& [id, face] : entities.faces) {
    // The number of maps made so far is the position of this face in the operand: `solid_check`
    // walks the same container and either keeps every face or fails. The container must not have
    // changed since.
    FaceAttrs attrs = operand.faces[maps.size()].attrs;
    carry_texture_placement(attrs, face.plane.normal, carrier);
    maps.push_back(std::move(attrs.uv));
  }
  return maps;
}

ModelResult<SolidOperand> solid_check(const Entities& entities, const Mat4& transform, std::optional<MaterialId> fill) {
  if (!is_solid(entities)) return fail(not_a_solid_error());
  QM_TRY(require_at_most(entities.faces.size(), kMaxSolidFaces));
  if (!mat4_inverse(transform)) return fail(ModelError::degenerate("singular transform"));

  const UvCarrier carrier(transform);
  std::vector<FacePolygon> faces;
  for (const auto& [id, face] : entities.faces) {
    auto polygon = carried_face_polygon(entities, face, transform);
    // Leaving the face out would open the closed surface, so the whole solid fails.
    if (!polygon) return fail(ModelError::degenerate("face of a solid"));
    FaceAttrs& attrs = polygon->attrs;
    // The fill comes before the texture step, since a side that it paints then needs its old
    // default map carried along too.
    if (!attrs.front_material) attrs.front_material = fill;
    if (!attrs.back_material) attrs.back_material = fill;
    if (transform != Mat4{}) carry_texture_placement(attrs, face.plane.normal, carrier);
    faces.push_back(*std::move(polygon));
  }
  // The sign of the volume tells which way the faces look: a cube of side 2 that looks inward
  // gives -8 and is turned.
  if (polygons_volume(faces) < 0) turn_inside_out(faces);
  return build_solid_operand(std::move(faces), marked_edges(entities, transform));
}

}  // namespace qm
