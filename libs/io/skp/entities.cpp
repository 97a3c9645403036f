/*
 * Converts the faces, edges and curves of one component or of the root into model entities. Faces
 * and edges that pass the index checks are gathered into an `IndexedMesh`, which is added to the
 * owner's entities in one step. Curves are welded afterwards, since they are found among the edges
 * already made. Last, the entities made from placements in `scene_hidden` are noted in
 * `made_from`. The context carries the face budget and the counters from one call to the next.
 */
#include <algorithm>
#include <cmath>
#include <span>

#include "io/skp/import_context.h"
#include "io/skp/side_uv_map.h"
#include "model/core/arc_data.h"
#include "model/edit/curves.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// A curve's edges are looked for at most this far from the file's points, in inches.
constexpr double kCurveVertexDistance = 0.001;
// Entries of a curve beyond this count are ignored, and the curve is welded from those before it.
constexpr std::size_t kMaxCurveEdges = 40'000;
// A shorter normal counts as none, which also keeps the division away from zero.
constexpr double kMinNormalLength = 1e-12;

/// The unit normal of a stored plane; none when it has none.
std::optional<Vec3> plane_normal(const std::array<double, 4>& plane) {
  // Only the first three numbers are used: a plane of (0, 0, 2, 5) gives the normal (0, 0, 1).
  const Vec3 n{plane[0], plane[1], plane[2]};
  const double size = length(n);
  if (!std::isfinite(size) || size < kMinNormalLength || !is_finite(n / size)) return std::nullopt;
  return n / size;
}

// An empty slot or one past the end of the materials counts as untextured, so callers can pass
// slots straight from the file.
bool is_textured(const SkpModel& skp, SkpSlot material) {
  return material && *material < skp.materials.size() &&
         !std::holds_alternative<SkpTextureNone>(skp.materials[*material].texture);
}

/// The loop's positions, when they are all inside the container's vertices.
std::optional<std::vector<std::uint32_t>> in_range(std::span<const std::uint32_t> loop, std::size_t vertices) {
  if (std::ranges::any_of(loop, [&](std::uint32_t position) { return position >= vertices; })) return std::nullopt;
  return std::vector<std::uint32_t>(loop.begin(), loop.end());
}

// The sides differ when there are no stored coordinates: the back gets a projection along the
// normal, while the front is left unset. The face must have a loop, and its outer positions must
// already be checked, since the vertices are indexed directly here.
std::optional<FaceUv> face_uv_of(const SkpModel& skp, const SkpPlacedFace& face, const SkpContents& contents) {
  const bool front = is_textured(skp, face.base.material);
  const bool back = is_textured(skp, face.back_material);
  if (!front && !back) return std::nullopt;
  const std::optional<Vec3> normal = plane_normal(face.plane);
  if (!normal) return std::nullopt;
  const std::span<const std::uint32_t> corners = contents.corners_of(contents.loops_of(face).front());
  std::vector<Vec3> outer;
  outer.reserve(corners.size());
  for (const std::uint32_t position : corners) outer.push_back(contents.vertices[position]);
  const SkpFaceTextureCoords* coords = face.texture_coords ? &skp.texture_coords.at(*face.texture_coords) : nullptr;
  FaceUv uv;
  if (front && coords) uv.front = skp_side_uv_map(coords->front, *normal, outer);
  if (back) {
    if (coords) uv.back = skp_side_uv_map(coords->back, *normal, outer);
    // This also covers stored coordinates that gave no map for the back.
    if (!uv.back) {
      if (const auto basis = projection_basis(*normal)) uv.back = UvMap{{}, basis->first, basis->second};
    }
  }
  if (!uv.front && !uv.back) return std::nullopt;
  return uv;
}

// Edges are looked up by the positions of their ends, because the file's indices are not ids in
// the model. Entries that are out of range or not found are skipped, so a curve may be welded from
// fewer edges than the file lists.
void weld_curves(Entities& entities, const SkpContents& contents) {
  for (const SkpPlacedCurve& placed : contents.curves) {
    std::vector<EdgeId> edges;
    for (std::size_t i = 0; i < std::min(placed.edges.size(), kMaxCurveEdges); ++i) {
      if (placed.edges[i] >= contents.edges.size()) continue;
      const SkpPlacedEdge& edge = contents.edges[placed.edges[i]];
      if (edge.start >= contents.vertices.size() || edge.end >= contents.vertices.size()) continue;
      const auto a = find_vertex_at(entities, contents.vertices[edge.start], kCurveVertexDistance);
      const auto b = find_vertex_at(entities, contents.vertices[edge.end], kCurveVertexDistance);
      if (!a || !b) continue;
      if (const auto id = edge_between(entities, *a, *b)) edges.push_back(*id);
    }
    if (edges.empty()) continue;
    CurveKind kind = Polyline{};
    // An arc that `arc_data_new` does not accept stays a polyline. The length of the x axis is
    // passed along with it, for example 5 for an axis of (3, 4, 0).
    if (const SkpCurve& c = placed.curve; c.is_arc) {
      if (auto arc = arc_data_new(c.center, c.normal, c.xaxis, length(c.xaxis), c.start_angle, c.end_angle))
        kind = *arc;
    }
    // The count is of the edges found: if 8 of 10 listed edges exist, the curve has 8 segments.
    const auto segments = static_cast<std::uint32_t>(std::min<std::size_t>(edges.size(), UINT32_MAX));
    static_cast<void>(weld_curve(entities, edges, kind, segments));
  }
}

}  // namespace

IoResult<> convert_skp_entities(SkpImportContext& context, Owner owner, SkpOwner skp_owner,
                                const SkpContents& contents) {
  // Curves alone make nothing, since they can only be welded from edges that exist.
  if (contents.faces.empty() && contents.edges.empty()) return {};
  // The mesh holds 32-bit indices, so this limit must be checked before positions are narrowed.
  if (contents.vertices.size() > UINT32_MAX) {
    return fail(IoError::limit(kSkpFormat, "vertices per component", UINT32_MAX));
  }
  IndexedMesh mesh{contents.vertices, {}, {}};
  // Skipped items shift the mesh's indices away from the file's. If face 1 of 0, 1 and 2 is
  // dropped, `face_origins` is {0, 2}, and mesh face 1 leads back to file face 2.
  std::vector<std::size_t> face_origins;
  std::vector<std::size_t> edge_origins;
  for (std::size_t index = 0; index < contents.faces.size(); ++index) {
    if (context.faces_left == 0) {
      ++context.faces_over_limit;
      continue;
    }
    // The budget is spent before the loops are checked, so a face dropped as degenerate still uses
    // one.
    --context.faces_left;
    const SkpPlacedFace& face = contents.faces[index];
    const std::span<const SkpRange> loops = contents.loops_of(face);
    QM_CHECK(!loops.empty());
    std::optional<std::vector<std::uint32_t>> outer = in_range(contents.corners_of(loops[0]), contents.vertices.size());
    std::vector<std::vector<std::uint32_t>> holes;
    bool inside = outer.has_value();
    for (const SkpRange loop : loops.subspan(1)) {
      std::optional<std::vector<std::uint32_t>> hole = in_range(contents.corners_of(loop), contents.vertices.size());
      // One bad hole drops the whole face, as leaving out just the hole would fill it in.
      if (!hole) inside = false;
      if (!inside) break;
      holes.push_back(std::move(*hole));
    }
    if (!inside) {
      ++context.mesh_counters.degenerate_faces;
      continue;
    }
    IndexedFace entry{.outer = std::move(*outer), .holes = std::move(holes)};
    entry.attrs.front_material = context.material(face.base.material);
    entry.attrs.back_material = context.material(face.back_material);
    entry.attrs.tag = context.tag(face.base.layer).value_or(kUntagged);
    entry.attrs.hidden = face.base.hidden;
    if (std::optional<FaceUv> uv = face_uv_of(context.skp, face, contents)) entry.attrs.uv = std::move(*uv);
    mesh.faces.push_back(std::move(entry));
    face_origins.push_back(index);
  }
  for (std::size_t index = 0; index < contents.edges.size(); ++index) {
    const SkpPlacedEdge& edge = contents.edges[index];
    if (edge.start >= contents.vertices.size() || edge.end >= contents.vertices.size()) {
      ++context.mesh_counters.degenerate_edges;
      continue;
    }
    EdgeAttrs attrs{.soft = edge.soft,
                    .smooth = edge.smooth,
                    .hidden = edge.base.hidden,
                    .tag = context.tag(edge.base.layer).value_or(kUntagged),
                    .material = context.material(edge.base.material)};
    mesh.edges.push_back({attrs, static_cast<std::uint32_t>(edge.start), static_cast<std::uint32_t>(edge.end)});
    edge_origins.push_back(index);
  }

  Entities& entities = *QM_TRY(in_file(kSkpFormat, entities_of_mut(context.model, owner)));
  const ImportedMesh made =
      QM_TRY(in_file(kSkpFormat, add_import_mesh(entities, std::move(mesh), context.mesh_counters)));
  // This has to follow the mesh import, because it searches `entities` for the new vertices and
  // edges.
  weld_curves(entities, contents);

  if (context.scene_hidden.empty()) return {};
  // One placement can lead to several entities, so the ids are appended to its entry.
  const auto record = [&](SkpPlacement placement, const auto& ids) {
    if (!context.scene_hidden.contains(placement)) return;
    SkpMade& origin = context.made_from[placement];
    origin.owner = owner;
    for (const auto id : ids) origin.entities.push_back(id);
  };
  // `made.faces` is read by mesh index, so `face_origins` must gain an entry exactly when
  // `mesh.faces` does. The edges below follow the same rule.
  for (std::size_t i = 0; i < face_origins.size(); ++i) {
    record({skp_owner, face_origins[i], SkpPlacementKind::Face}, made.faces[i]);
  }
  for (std::size_t i = 0; i < edge_origins.size(); ++i) {
    record({skp_owner, edge_origins[i], SkpPlacementKind::Edge}, made.edges[i]);
  }
  return {};
}

}  // namespace qm
