#pragma once

#include <optional>
#include <vector>

#include "color/color.h"
#include "geom/vec.h"
#include "mesh/render_mesh.h"
#include "render/camera/view.h"
#include "render/draw_options.h"
#include "render/raster/scan.h"
#include "render/texture/decoded_texture.h"

namespace qm {

/// The box of a mesh's faces and lines. The mesh's own leaves out the edges that bound no face.
Aabb drawn_bounds(const RenderMesh& mesh);

/// The depths of the nearest and the farthest corner of a scene, between which depth cue thins the edges.
DepthRange scene_depths(const Aabb& scene, const Projector& view);

/// The distance to the farthest corner of a scene, of which the fog's start and end are fractions.
double scene_reach(const Aabb& scene, const Camera& camera);

/// The direction of the light that moves with the camera: from above and to the left of the viewer.
Vec3 key_light_of(const CameraFrame& frame);

/// What all passes of one drawing read.
class RasterView {
 public:
  /// `view` has the size of the picture; everything here is in samples, `scale` of which span one pixel.
  RasterView(const RenderMesh& mesh, const ViewParams& view, const DrawOptions& options, int scale);

  const RenderMesh& mesh;
  const DrawOptions& options;
  const Aabb bounds;  ///< Of all that is drawn.
  const Projector projector;
  const int scale;
  const PixelRange columns, rows;

  /// Turns a depth into the measure that changes evenly over the screen, and that measure back into the depth.
  double screen_linear(double depth) const { return projector.perspective ? 1 / depth : depth; }

  /// How far into the scene a point lies: 0 at its nearest corner and 1 at its farthest.
  double scene_depth_fraction(const Vec3& point) const;

  /// `colour` as the fog, if there is any, lets it through from `point`.
  Rgba8 fogged(Rgba8 colour, const Vec3& point) const;

  /// Whether a sample lies in one of the pixels that are `period` apart both ways.
  bool on_dot_grid(int x, int y, int period) const { return x / scale % period == 0 && y / scale % period == 0; }

  /// The texture that a side shows, or null.
  const DecodedTexture* texture_of(const MeshSide& side) const {
    return side.material ? textures_[*side.material] : nullptr;
  }

  bool is_selected(const MeshFace& face) const;
  bool is_selected(const MeshLine& line) const;

  bool is_hovered(const MeshFace& face) const;

  /// Whether the face lies in the open group itself, whose faces are drawn over those of closed groups in their plane.
  bool in_open_context(const MeshFace& face) const { return face.source && open_paths_[face.source->path]; }
  /// Whether the line lies in the open group itself, whose lines are drawn as much nearer as its faces.
  bool in_open_context(const MeshLine& line) const { return line.source && open_paths_[line.source->path]; }

 private:
  DepthRange scene_depths_;
  double fog_reference_;                         ///< The distance at which the fog's fractions reach 1.
  std::vector<const DecodedTexture*> textures_;  ///< For each material of the mesh.
  std::vector<bool> open_paths_;                 ///< For each path of the mesh: it leads to the open group.
};

}  // namespace qm
