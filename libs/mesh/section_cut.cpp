/*
 * Cuts a finished triangle mesh by the active section planes of its model, and can cap and outline
 * the cuts. The cutter first gathers the planes that apply to each container path of the mesh and
 * to the root. Trimming the triangles then records the segments where planes cross them, and the
 * caps and outlines are made from those, so `cut_triangles` has to run before `groups`. New
 * vertices and faces are appended, which keeps the indices of the old ones valid.
 */
#include "mesh/section_cut.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "geom/triangulate.h"
#include "mesh/clip.h"
#include "mesh/cut_loops.h"
#include "model/core/walk.h"
#include "model/view/sections.h"

namespace qm {
namespace {

using Corners = std::array<Vec3, 3>;

/// A triangle whose area vector has a squared length of at most this has no inside to place a point in.
constexpr double kMinAreaSquared = 1e-24;

// A corner's weight is the area that the point spans with the other two corners, over the whole
// area. For corners (0, 0), (10, 0) and (10, 10) the point (3, 0) gets 70 / 100 = 0.7, 30 / 100 =
// 0.3 and 0, so u values of 0, 1 and 1 give 0.3.
Vec2f barycentric_uv(const Corners& corners, const std::array<Vec2f, 3>& uvs, const Vec3& point) {
  const auto& [a, b, c] = corners;
  const Vec3 normal = cross(b - a, c - a);
  const double size = length_squared(normal);
  // Negated as a whole so that a size that is not a number also falls back to the first corner's
  // coordinates.
  if (!(size > kMinAreaSquared && std::isfinite(size))) return uvs[0];
  const double at_a = dot(cross(b - point, c - point), normal) / size;
  const double at_b = dot(cross(c - point, a - point), normal) / size;
  const double at_c = 1 - at_a - at_b;
  const Vec2f uv{static_cast<float>(at_a * uvs[0].x + at_b * uvs[1].x + at_c * uvs[2].x),
                 static_cast<float>(at_a * uvs[0].y + at_b * uvs[1].y + at_c * uvs[2].y)};
  return std::isfinite(uv.x) && std::isfinite(uv.y) ? uv : uvs[0];
}

/// The planes that cut one placement of a container, and the segments that each has cut in it.
struct PlacementCuts {
  InstancePath path;
  std::vector<PlacedSectionPlane> sections;
  std::vector<Plane> planes;
  // Entry i belongs to `sections[i]` and `planes[i]`, so the three lists must stay equally long.
  std::vector<std::vector<Segment>> segments;
};

/// The cut of one plane through one placement.
struct CutGroup {
  // The members point into the cutter's `placements_`: a group is valid only while the cutter
  // lives and that list is not changed.
  const PlacedSectionPlane* section;
  const InstancePath* path;
  std::span<const Segment> segments;

  // Orders by plane, then by the placement of the plane's container, then by the placement that is
  // cut, so the pieces of one placed plane come out together.
  auto key() const { return std::tie(section->id, section->path, *path); }
};

class MeshCutter {
 public:
  MeshCutter(const Model& model, RenderMesh& mesh) : mesh_(mesh) {
    // The order matters: the `path` of a face's or edge's source indexes `placements_` directly,
    // and the root goes last, where `placement_of` expects it.
    for (const InstancePath& path : mesh.paths) add_placement(model, path);
    add_placement(model, {});
  }

  void cut_triangles() {
    const std::vector<MeshTriangle> whole = std::exchange(mesh_.triangles, {});
    mesh_.triangles.reserve(whole.size());
    for (const MeshTriangle& triangle : whole) cut_triangle(triangle);
  }

  void cut_lines() {
    std::size_t kept = 0;
    // The list is compacted in place. `line` is a copy and `kept` never passes the entry being
    // read, so no unread line is overwritten.
    for (MeshLine line : mesh_.lines) {
      const Segment whole{to_vec3(line.start), to_vec3(line.end)};
      // A line with a non-finite end is dropped, as `cut_triangle` does with such a triangle.
      if (!is_finite(whole.a) || !is_finite(whole.b)) continue;
      const auto part = clip_segment_by_planes(whole, placement_of(line.source).planes);
      if (!part) continue;
      line.start = to_vec3f(part->a);
      line.end = to_vec3f(part->b);
      mesh_.lines[kept++] = line;
    }
    mesh_.lines.resize(kept);
  }

  std::vector<CutGroup> groups() const {
    std::vector<CutGroup> groups;
    for (const PlacementCuts& cuts : placements_) {
      for (std::size_t i = 0; i < cuts.sections.size(); ++i) {
        if (!cuts.segments[i].empty()) groups.push_back({&cuts.sections[i], &cuts.path, cuts.segments[i]});
      }
    }
    std::ranges::stable_sort(groups, {}, &CutGroup::key);
    return groups;
  }

  void add_fill(const CutGroup& group, Rgba8 color) {
    const Plane& plane = group.section->plane;
    // Chains that stay open, such as the cut through a single sheet, are left out here and so get
    // no cap.
    const std::vector<std::vector<Vec3>> loops = chain_segments(group.segments).closed;
    for (const FillPolygon& polygon : fill_polygons(loops, plane)) {
      std::vector<std::vector<Vec3>> holes;
      for (const std::size_t hole : polygon.holes) holes.push_back(loops[hole]);
      const auto triangles = triangulate_polygon(loops[polygon.outer], holes, plane.normal);
      const std::vector<Vec3> points = polygon_points(loops[polygon.outer], holes);
      // Only this polygon is skipped; the others of the group are still tried.
      if (!triangles || !has_room_for(points.size())) continue;

      // The triangulation counts its corners from 0 through the outer loop and the holes, so they
      // are shifted to where these points start in the mesh.
      const std::uint32_t first = vertex_count();
      for (const Vec3& point : points) add_vertex(point, {}, {});
      const auto face = static_cast<std::uint32_t>(mesh_.faces.size());
      // What lies in front of the plane is gone, so the plane's normal points out of the remaining
      // solid, as the cap's must.
      mesh_.faces.push_back({.normal = to_vec3f(plane.normal), .front = {color}, .back = {color}});
      for (const auto& [a, b, c] : *triangles) mesh_.triangles.push_back({{first + a, first + b, first + c}, face});
    }
  }

  void add_outline(const CutGroup& group, Rgba8 color) {
    for (const auto& [a, b] : group.segments) {
      mesh_.lines.push_back({.start = to_vec3f(a),
                             .end = to_vec3f(b),
                             .normals = {to_vec3f(group.section->plane.normal), {}},
                             .color = color,
                             .kind = LineKind::SectionCut});
    }
  }

 private:
  void add_placement(const Model& model, const InstancePath& path) {
    PlacementCuts cuts{.path = path, .sections = section_planes_for_path(model, path)};
    for (const PlacedSectionPlane& section : cuts.sections) cuts.planes.push_back(section.plane);
    cuts.segments.resize(cuts.sections.size());
    placements_.push_back(std::move(cuts));
  }

  /// What has no source counts as lying in the root.
  template <class Ref>
  PlacementCuts& placement_of(const std::optional<Ref>& source) {
    return source ? placements_[source->path] : placements_.back();
  }

  std::uint32_t vertex_count() const { return static_cast<std::uint32_t>(mesh_.positions.size()); }
  // Indices have 32 bits: with at most UINT32_MAX vertices the last index is UINT32_MAX - 1.
  bool has_room_for(std::size_t vertices) const { return mesh_.positions.size() + vertices <= UINT32_MAX; }

  void add_vertex(const Vec3& position, Vec2f front_uv, Vec2f back_uv) {
    mesh_.positions.push_back(to_vec3f(position));
    // A mesh that keeps no texture coordinates goes on without them; otherwise both lists must
    // grow in step with `positions`.
    if (mesh_.front_uvs.empty() && mesh_.back_uvs.empty()) return;
    mesh_.front_uvs.push_back(front_uv);
    mesh_.back_uvs.push_back(back_uv);
  }

  // A triangle of which some plane keeps no corner is dropped, and one that every plane keeps
  // whole retains its old vertices. Only the rest are clipped and get new ones.
  void cut_triangle(const MeshTriangle& triangle) {
    const Corners corners = triangle_positions(mesh_, triangle);
    if (!std::ranges::all_of(corners, [](const Vec3& corner) { return is_finite(corner); })) return;
    PlacementCuts& cuts = placement_of(mesh_.faces[triangle.face].source);
    bool whole = true;
    for (const Plane& plane : cuts.planes) {
      const auto kept = std::ranges::count_if(corners, [&](const Vec3& corner) { return plane_keeps(plane, corner); });
      if (kept == 0) return;
      whole = whole && kept == 3;
    }
    if (whole) return mesh_.triangles.push_back(triangle);
    record_segments(cuts, corners);
    add_trimmed(triangle, corners, clip_polygon_by_planes(corners, cuts.planes));
  }

  // The segment in plane i is clipped by the planes before and after it, but not by plane i, in
  // which it lies. The limit counts the segments of all placements together; once it is reached,
  // triangles are still trimmed but record nothing more.
  void record_segments(PlacementCuts& cuts, const Corners& corners) {
    const std::span<const Plane> planes = cuts.planes;
    for (std::size_t i = 0; i < planes.size() && segment_count_ < kMaxCutSegments; ++i) {
      auto segment = cut_triangle_by_plane(planes[i], corners);
      if (segment) segment = clip_segment_by_planes(*segment, planes.first(i));
      if (segment) segment = clip_segment_by_planes(*segment, planes.subspan(i + 1));
      if (!segment) continue;
      cuts.segments[i].push_back(*segment);
      ++segment_count_;
    }
  }

  // A triangle clipped by planes is convex, so a fan from its first point covers it: four points
  // give (0, 1, 2) and (0, 2, 3). Fewer than three points give no triangle, as when each plane
  // keeps a corner but no part survives them all.
  void add_trimmed(const MeshTriangle& triangle, const Corners& corners, std::span<const Vec3> polygon) {
    if (!has_room_for(polygon.size())) return;
    const auto uv_at = [&](FaceSide side, const Vec3& point) {
      const auto& [a, b, c] = triangle.corners;
      return barycentric_uv(corners, {mesh_.uv(side, a), mesh_.uv(side, b), mesh_.uv(side, c)}, point);
    };
    const std::uint32_t first = vertex_count();
    for (const Vec3& point : polygon) add_vertex(point, uv_at(FaceSide::Front, point), uv_at(FaceSide::Back, point));
    for (std::uint32_t k = 2; k < polygon.size(); ++k) {
      mesh_.triangles.push_back({{first, first + k - 1, first + k}, triangle.face});
    }
  }

  RenderMesh& mesh_;
  std::vector<PlacementCuts> placements_;  ///< One for each path of the mesh, and then one for the root.
  std::size_t segment_count_ = 0;
};

}  // namespace

std::vector<PlacedSectionPlane> section_planes_for_path(const Model& model, std::span<const InstanceId> path) {
  std::vector<PlacedSectionPlane> placed;
  // Runs from the empty prefix to the full path: two instances give depths 0, 1 and 2, for the
  // root, the outer container and the inner one.
  for (std::size_t depth = 0; depth <= path.size(); ++depth) {
    const auto prefix = path.first(depth);
    const auto owner = resolve_instance_path(model, prefix);
    if (!owner) break;
    const auto id = active_section_plane(model.sections, *owner);
    if (!id) continue;
    const auto plane = placed_section_plane(model.sections.planes.at(*id), path_transform(model, prefix).value());
    if (plane) placed.push_back({*id, {prefix.begin(), prefix.end()}, *plane});
  }
  return placed;
}

RenderMesh section_cut_meshes(const Model& model, RenderMesh mesh, std::optional<Rgba8> fill,
                              std::optional<Rgba8> cut_line) {
  // The mesh is returned untouched here, so even non-finite lines and triangles, which the cutter
  // drops, remain.
  if (!any_section_active(model.sections)) return mesh;
  MeshCutter cutter(model, mesh);
  cutter.cut_triangles();
  cutter.cut_lines();
  for (const CutGroup& group : cutter.groups()) {
    if (fill) cutter.add_fill(group, *fill);
    if (cut_line) cutter.add_outline(group, *cut_line);
  }
  return mesh;
}

}  // namespace qm
