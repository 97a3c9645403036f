#pragma once

#include <memory>
#include <span>

#include "mesh/render_mesh.h"
#include "render/raster/band.h"
#include "render/raster/raster_view.h"
#include "render/raster/scan.h"

namespace qm {

/// A face that is less opaque than this is blended with what lies behind it.
inline constexpr float kLeastOpaqueAlpha = 0.999f;

inline constexpr float kXRayOpacity = 0.5f;

/// A selected face is moved this far towards the selection's colour.
inline constexpr float kSelectionTint = 0.3f;

/// A triangle of the mesh as the camera sees it.
struct SeenTriangle {
  const MeshTriangle* triangle;
  FaceSide side;
  ScreenPlane linear_depth;  ///< As `RasterView::screen_linear` gives it.

  /// The point of the triangle's plane that a pixel shows.
  Vec3 point_at(const RasterView& view, int x, int y) const {
    const Vec2 pixel = pixel_centre(x, y);
    return unproject_pixel(view.projector, pixel, view.screen_linear(linear_depth.at(pixel)));
  }
};

/// The colour of the dots that mark a hidden face.
constexpr Rgba8 ghost_dot(Rgba8 colour) { return Rgba8::from_packed(colour.packed() >> 1 & 0x7f7f7f).with_alpha(255); }

/// Gives pixels their colour, once the face pass has found out what each one shows.
class Look {
 public:
  virtual ~Look() = default;

  virtual bool is_translucent(const MeshFace& face, FaceSide side) const = 0;

  /// Paints the pixels that no opaque face covers.
  virtual void paint_background(std::span<const PixelRun> runs, Band& band) const = 0;

  /// Paints the visible pixels of a triangle; a translucent one is blended over what is there.
  virtual void paint_triangle(const SeenTriangle& seen, std::span<const PixelRun> runs, Band& band) const = 0;
};

/// Flat colours and textures under one light, as the styles draw them.
std::unique_ptr<Look> make_styled_look(const RasterView& view);

/// Physically based shading under the sky and sun of `scene`.
std::unique_ptr<Look> make_realistic_look(const RasterView& view, const RealisticScene& scene);

}  // namespace qm
