/*
 * Copies one placement of a patch into the room reserved for it in a mesh, moving it into the
 * mesh's coordinates and giving it colours, normals and texture frames. `PatchWriter` walks the
 * patch's lists by their counts while `next_` advances through the mesh's. The current polygon's
 * points stay in `carried_` at full precision, and its normal and texture coordinates are taken
 * from there. The mesh's lists must already be long enough, since elements are assigned and not
 * appended.
 */
#include "mesh/place_patch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/core/face_uv.h"
#include "model/core/materials.h"
#include "model/core/tags.h"

namespace qm {
namespace {

/// A side with the tangent frame of its texture projection, and nothing else yet.
MeshSide side_tangent(const Vec3& normal, const UvMap& map) {
  const Vec3 u = perpendicular_part(map.u, normal);
  const Vec3 v = perpendicular_part(map.v, normal);
  // The direction in which u grows while v stays the same: not `u` itself when the projection is sheared.
  const auto along = vec3_normalize_checked(cross(normal, v));
  // Taken when v has no usable part in the plane or u is too short; the negated comparison also
  // catches NaN.
  if (!along || !(length_squared(u) >= kMinVectorLength * kMinVectorLength)) {
    return {.tangent = to_vec3f(uv_axes_from_normal(normal).u)};
  }
  // With normal Z, u = X and v = Y, the cross product is -X, which points against u and is
  // flipped; handedness is 1. With v = -Y it is X, which is kept, and handedness is -1.
  return {.tangent = to_vec3f(dot(*along, u) < 0 ? -*along : *along),
          .handedness = dot(cross(u, v), normal) < 0 ? -1.0f : 1.0f};
}

/// Writes texture coordinates, shifted by whole repeats so that single precision holds them far from the origin.
void side_uvs(std::span<const Vec3> points, const UvMap& map, Vec2 repeat, std::span<Vec2f> uvs) {
  const auto finite = [](double value) { return std::isfinite(value) ? value : 0; };
  const auto uv_of = [&](const Vec3& p) {
    return Vec2{finite(dot(p - map.origin, map.u) / repeat.x), finite(dot(p - map.origin, map.v) / repeat.y)};
  };
  Aabb2 range;
  for (const Vec3& point : points) range.add(uv_of(point));
  // Coordinates from 1000.25 to 1002.75 become 0.25 to 2.75. One shift for all points keeps the
  // texture in one piece across the polygon.
  const Vec2 shift{std::floor(range.min.x), std::floor(range.min.y)};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec2 uv = uv_of(points[i]) - shift;
    uvs[i] = {static_cast<float>(uv.x), static_cast<float>(uv.y)};
  }
}

LineKind kind_of(const Edge& edge) {
  return edge.faces.empty() ? LineKind::Free : edge.faces.size() == 1 ? LineKind::Border : LineKind::Crease;
}

class PatchWriter {
 public:
  PatchWriter(RenderMesh& mesh, const PlacedPatch& placed, const Model& model, const MeshPalette& palette,
              const MeshOptions& options)
      : mesh_(mesh),
        model_(model),
        palette_(palette),
        options_(options),
        placed_(placed),
        visit_(placed.placement->visit),
        next_(placed.start),
        mirrors_(mat4_determinant(visit_.transform) < 0),
        uv_carrier_(visit_.transform) {
    // Stays empty when the transform has no inverse, and `carried_normal` then gives none.
    if (const auto inverse = mat4_inverse(visit_.transform)) for_normals_ = mat4_transpose(*inverse);
  }

  Aabb write() {
    const Patch& patch = *placed_.patch;
    std::span points(patch.points);
    std::span triangles(patch.triangles);
    for (const Patch::Polygon& polygon : patch.polygons) {
      // The order matters: `make_face` reads `carried_`, and both `write_triangles` and `paint`
      // count from `next_.vertex`, which moves on only after them. `write_triangles` also needs
      // `next_.face` before it is raised.
      write_positions(points.first(polygon.point_count));
      write_triangles(triangles.first(polygon.triangle_count));
      mesh_.faces[next_.face++] = make_face(polygon);
      next_.vertex += polygon.point_count;
      points = points.subspan(polygon.point_count);
      triangles = triangles.subspan(polygon.triangle_count);
    }
    for (const Patch::Line& line : patch.lines) mesh_.lines[next_.line++] = make_line(line);
    return bounds_;
  }

 private:
  Vec3 carry(const Vec3& point) const { return mat4_transform_point(visit_.transform, point); }

  std::optional<Vec3> carried_normal(const Face* face) const {
    if (!face || !for_normals_) return std::nullopt;
    // Under a scale of 2 along x, normal (1, 1, 0) becomes (0.5, 1, 0) before scaling to unit
    // length, still perpendicular to the carried direction (2, -1, 0).
    return vec3_normalize_checked(mat4_transform_vector(*for_normals_, face->plane.normal));
  }

  const Tag& tag_in_effect(TagId own) const {
    static const Tag kUnknown;
    const Tag* tag = get_tag(model_.tags, visit_.effective_tag(own));
    return tag ? *tag : kUnknown;
  }

  void write_positions(std::span<const Vec3> points) {
    carried_.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      carried_[i] = carry(points[i]);
      mesh_.positions[next_.vertex + i] = to_vec3f(carried_[i]);
      // A vertex that is not finite keeps its slot, so that indices still fit, but stays out of
      // the box.
      if (is_finite(carried_[i])) bounds_.add(carried_[i]);
    }
  }

  /// A mirror turns triangles around, so they are turned back to keep the front of the face outside.
  void write_triangles(std::span<const TriangleIndices> triangles) {
    for (TriangleIndices corners : triangles) {
      // With the polygon's first vertex at 100, {2, 0, 1} becomes {102, 100, 101}, and a mirror
      // makes that {102, 101, 100}.
      for (std::uint32_t& corner : corners) corner += static_cast<std::uint32_t>(next_.vertex);
      if (mirrors_) std::swap(corners[1], corners[2]);
      mesh_.triangles[next_.triangle++] = {corners, static_cast<std::uint32_t>(next_.face)};
    }
  }

  Vec3 normal_of(const Patch::Polygon& polygon) const {
    const auto wound = vec3_normalize_checked(polygon_area_vector(std::span(carried_).first(polygon.outer_count)));
    // Mirroring x makes a square that is counterclockwise about Z run clockwise. Its area vector
    // then points to -Z, and the negation gives Z again.
    if (wound) return mirrors_ ? -*wound : *wound;
    // An outline without a usable area falls back on the normal of the face's plane, carried if
    // possible, otherwise as it stands in the model.
    return carried_normal(polygon.face).value_or(polygon.face->plane.normal);
  }

  MeshFace make_face(const Patch::Polygon& polygon) {
    const FaceAttrs& attrs = polygon.face->attrs;
    const Vec3 normal = normal_of(polygon);
    const FaceUvMaps maps = uv_carrier_.world_maps(*polygon.face);
    MeshFace face{.source = FaceRef{placed_.path, polygon.id},
                  .normal = to_vec3f(normal),
                  .front = side_tangent(normal, maps.front),
                  .back = side_tangent(-normal, maps.back),
                  .hidden = attrs.hidden || placed_.placement->hidden};
    if (options_.color_by_tag) {
      face.front.color = face.back.color = tag_in_effect(attrs.tag).color.with_alpha(255);
    } else {
      // Set before `paint`, which leaves them in place when there is no material or the material
      // has no colour.
      face.front.color = options_.front_color;
      face.back.color = options_.back_color;
      paint(face.front, attrs.front_material, maps.front, mesh_.front_uvs);
      paint(face.back, attrs.back_material, maps.back, mesh_.back_uvs);
    }
    return face;
  }

  void paint(MeshSide& side, std::optional<MaterialId> own, const UvMap& map, std::span<Vec2f> uvs) const {
    const std::optional<MaterialId> material = visit_.effective_material(own);
    if (!material) return;
    // `at` throws for a missing key, so the palette must hold each material that takes effect on a
    // painted side.
    const std::uint32_t slot = palette_.slots.at(*material);
    const MaterialLook& look = palette_.looks[slot];
    side.material = slot;
    side.color = look.color.value_or(side.color);
    if (look.repeat) side_uvs(carried_, map, *look.repeat, uvs.subspan(next_.vertex));
  }

  Rgba8 color_of(const EdgeAttrs& attrs) const {
    if (options_.color_by_tag) return tag_in_effect(attrs.tag).color.with_alpha(255);
    // Only the edge's own material counts here; unlike a side of a face, it does not inherit from
    // the placement.
    const Material* material = attrs.material ? material_by_id(model_.materials, *attrs.material) : nullptr;
    return material ? material_rgba(*material) : options_.edge_color;
  }

  MeshLine make_line(const Patch::Line& line) const {
    const EdgeAttrs& attrs = line.edge->attrs;
    const auto normal = [&](std::size_t i) { return to_vec3f(carried_normal(line.faces[i]).value_or(Vec3{})); };
    // The hidden mark depends on `hidden_geometry`, so an edge kept through `keep_hidden_edges`
    // alone is not marked. A side without a face gets a zero normal.
    return {.start = to_vec3f(carry(line.ends.a)),
            .end = to_vec3f(carry(line.ends.b)),
            .normals = {normal(0), normal(1)},
            .color = color_of(attrs),
            .kind = kind_of(*line.edge),
            .dash = options_.tag_dashes ? tag_in_effect(attrs.tag).dash : DashStyle::Solid,
            .soft = attrs.soft,
            .smooth = attrs.smooth,
            .hidden = options_.hidden_geometry && (attrs.hidden || placed_.placement->hidden),
            .source = EdgeRef{placed_.path, line.id}};
  }

  RenderMesh& mesh_;
  const Model& model_;
  const MeshPalette& palette_;
  const MeshOptions& options_;
  const PlacedPatch& placed_;
  // Declared before `mirrors_` and `uv_carrier_`, whose initialisers read it; members are
  // initialised in the order of declaration.
  const Visit& visit_;
  MeshOffsets next_;
  bool mirrors_;
  UvCarrier uv_carrier_;
  std::optional<Mat4> for_normals_;  ///< The transposed inverse.
  std::vector<Vec3> carried_;        ///< The points of the polygon in hand, in the mesh's coordinates.
  Aabb bounds_;
};

}  // namespace

Aabb place_patch(RenderMesh& mesh, const PlacedPatch& placed, const Model& model, const MeshPalette& palette,
                 const MeshOptions& options) {
  return PatchWriter(mesh, placed, model, palette, options).write();
}

}  // namespace qm
