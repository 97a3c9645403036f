/*
 * Gathers once what the passes of a drawing share: the bounds, the projection in samples, the
 * ranges for depth cue and fog, the textures and the paths that lead to the open group. The
 * constructor works these out from the mesh, view and options, and the methods then answer
 * questions about points, faces and lines without changing anything. The mesh and options are held
 * by reference, so they must outlive the view.
 */
#include "render/raster/raster_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/pixel.h"

namespace qm {
namespace {

// Grows the extent by the scene's box and turns the size from pixels into samples: 800 by 600 at a
// scale of 2 becomes 1600 by 1200.
ViewParams sampled_view(ViewParams view, const Aabb& scene, int scale) {
  if (view.extent.empty()) view.extent = {};
  if (!scene.empty()) view.extent.add(scene);
  view.width *= static_cast<std::uint32_t>(scale);
  view.height *= static_cast<std::uint32_t>(scale);
  return view;
}

}  // namespace

Aabb drawn_bounds(const RenderMesh& mesh) {
  Aabb box = mesh.bounds;
  for (const MeshLine& line : mesh.lines) {
    const Vec3 start = to_vec3(line.start);
    const Vec3 end = to_vec3(line.end);
    // One end that is not finite drops the whole line, so that it cannot spoil the box.
    if (!is_finite(start) || !is_finite(end)) continue;
    box.add(start);
    box.add(end);
  }
  return box;
}

DepthRange scene_depths(const Aabb& scene, const Projector& view) {
  const double near = view.depths.near;
  Aabb seen;
  for (unsigned i = 0; i < 8 && !scene.empty(); ++i) seen.add(view.frame.to_view(scene.corner(i)));
  // Without a finite spread of depths, a range one unit deep stands in.
  if (!std::isfinite(seen.size().z)) return {near, near + 1};
  return {std::max(seen.min.z, near), std::max(seen.max.z, near)};
}

double scene_reach(const Aabb& scene, const Camera& camera) {
  double farthest = 0;
  for (unsigned i = 0; i < 8 && !scene.empty(); ++i)
    farthest = std::max(farthest, distance(scene.corner(i), camera.eye));
  return farthest > 0 && std::isfinite(farthest) ? farthest : 2 * distance(camera.eye, camera.target);
}

Vec3 key_light_of(const CameraFrame& frame) {
  return vec3_normalize_checked(frame.right * -0.35 + frame.up * 0.6 - frame.forward * 0.72).value_or(-frame.forward);
}

// Members are set in the order of their declaration: the projector needs the bounds, and the depth
// range and fog distance need both.
RasterView::RasterView(const RenderMesh& mesh, const ViewParams& view, const DrawOptions& options, int scale)
    : mesh(mesh),
      options(options),
      bounds(drawn_bounds(mesh)),
      projector(sampled_view(view, bounds, scale)),
      scale(scale),
      columns{0, static_cast<int>(projector.width)},
      rows{0, static_cast<int>(projector.height)},
      scene_depths_(scene_depths(bounds, projector)),
      fog_reference_(scene_reach(bounds, projector.camera)) {
  const bool textured =
      options.texture_set && options.shows_textures() && !options.monochrome && options.mode != DrawMode::HiddenLine;
  for (const MeshMaterial& material : mesh.materials) {
    // A material without a texture still gets a null entry, because `texture_of` looks up by
    // material index.
    textures_.push_back(textured ? find_texture(*options.texture_set, material.image).get() : nullptr);
  }
  for (const InstancePath& path : mesh.paths) open_paths_.push_back(path == options.selection.path);
}

double RasterView::scene_depth_fraction(const Vec3& point) const {
  const auto [near, far] = scene_depths_;
  // With depths from 10 to 30, a point at 15 gives 0.25. A range without length gives 0 instead of
  // dividing by zero.
  return far > near ? clamp01((projector.frame.to_view(point).z - near) / (far - near)) : 0;
}

Rgba8 RasterView::fogged(Rgba8 colour, const Vec3& point) const {
  if (!options.fog) return colour;
  const FogDraw& fog = *options.fog;
  const double away = distance(point, projector.frame.eye) / fog_reference_;
  // With a start of 0.2 and an end of 0.7, a point at 0.45 of the reach is tinted by half. The
  // lower limit keeps the divisor positive when start and end coincide.
  return tinted(colour, fog.colour, static_cast<float>((away - fog.start) / std::max(fog.end - fog.start, 1e-6)));
}

// The path is compared too, so that the same source face reached by another path is not marked.
bool RasterView::is_selected(const MeshFace& face) const {
  const SelectionHighlight& selection = options.selection;
  return face.source && selection.selected_faces.contains(face.source->face) &&
         mesh.paths[face.source->path] == selection.path;
}

bool RasterView::is_hovered(const MeshFace& face) const {
  const std::optional<HoverHighlight>& hover = options.hover;
  if (!hover || !face.source) return false;
  return face.source->face == hover->face && mesh.paths[face.source->path] == hover->path;
}

bool RasterView::is_selected(const MeshLine& line) const {
  const SelectionHighlight& selection = options.selection;
  return line.source && selection.selected_edges.contains(line.source->edge) &&
         mesh.paths[line.source->path] == selection.path;
}

}  // namespace qm
