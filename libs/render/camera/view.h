#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "geom/aabb.h"
#include "geom/mat.h"
#include "geom/ray.h"
#include "geom/vec.h"
#include "model/view/camera.h"

// Everything that draws or picks goes through these functions, so that all agree on where a point lands. Pixel
// positions are continuous, from the top-left corner with y down; pixel (i, j) has its centre at (i + 0.5, j + 0.5).
// Depth is the distance from the eye along the frame's forward axis.

namespace qm {

/// One view to draw or pick in. An invalid camera stands for the default camera, and a size of 0 for 1.
struct ViewParams {
  Aabb extent{};  ///< Of the geometry that is shown.
  Camera camera{};
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool operator==(const ViewParams&) const = default;
};

/// `camera`, or the default camera when it is not valid.
Camera usable_camera(const Camera& camera);

/// The eye and unit axes of a camera; right = forward × up.
struct CameraFrame {
  Vec3 eye, right, up, forward;

  /// A world point as (right, up, depth).
  constexpr Vec3 to_view(const Vec3& point) const {
    const Vec3 offset = point - eye;
    return {dot(right, offset), dot(up, offset), dot(forward, offset)};
  }
};

/// The plain frame of a camera, whatever its projection, with fixed fallbacks for degenerate input.
CameraFrame camera_basis(const Camera& camera);

/// Half the vertical field of view, in radians.
double half_fov(const Camera& camera);

struct DepthRange {
  double near = 0, far = 0;
};

/// A view worked out for projecting. The functions below take `ViewParams` in its place; keep one for many points.
struct Projector {
  Projector(const ViewParams& view);

  Camera camera;      ///< Always valid.
  CameraFrame frame;  ///< Level in a two-point view, whose pitch is in `shift`.
  DepthRange depths;  ///< Enclose the extent; `near` may be negative in a parallel view.
  double width, height;
  bool perspective;
  /// Half the size of the view: in model units when parallel, else per unit of depth.
  double half_width, half_height;
  double shift;  ///< The vertical lens shift of a two-point view, in half heights.

  /// The height of one pixel at a depth, in model units.
  double pixel_size_at(double depth) const { return 2 * half_height / height * (perspective ? depth : 1); }

  /// The ray through a pixel position whose parameter is the depth: in perspective its direction is not of unit length.
  Ray depth_ray(Vec2 pixel) const {
    const Vec3 across = frame.right * ((2 * pixel.x / width - 1) * half_width) +
                        frame.up * ((1 - 2 * pixel.y / height - shift) * half_height);
    return perspective ? Ray{frame.eye, frame.forward + across} : Ray{frame.eye + across, frame.forward};
  }
};

/// The pixel position of a point given as (right, up, depth); none at or behind the eye of a perspective view.
inline std::optional<Vec2> camera_point_to_screen(const Projector& view, const Vec3& point) {
  if (view.perspective && !(point.z > 1e-12)) return std::nullopt;
  const double scale = view.perspective ? point.z : 1;
  const Vec2 pixel{(point.x / (view.half_width * scale) + 1) * 0.5 * view.width,
                   (1 - (point.y / (view.half_height * scale) + view.shift)) * 0.5 * view.height};
  if (!is_finite(pixel)) return std::nullopt;
  return pixel;
}

struct ScreenPoint {
  Vec2 pixel;
  double depth = 0;
};

std::optional<ScreenPoint> world_to_screen(const Projector& view, const Vec3& point);

/// The world point at `depth` under a pixel position.
inline Vec3 unproject_pixel(const Projector& view, Vec2 pixel, double depth) { return view.depth_ray(pixel).at(depth); }

/// The ray through a pixel position, with a unit direction. In a parallel view it starts at the near depth.
Ray view_ray(const Projector& view, Vec2 pixel);

/// The length in model units that one pixel covers at `point`; always positive.
double pixel_world_size(const Projector& view, const Vec3& point);

/// Where the segment between two (right, up, depth) points reaches `depth`.
inline Vec3 point_at_depth(const Vec3& from, const Vec3& to, double depth) {
  return at_height(lerp(from.xy(), to.xy(), (depth - from.z) / (to.z - from.z)), depth);
}

/// The ends on the screen of the part of a world segment that lies at the depth `near` or beyond.
std::optional<std::array<ScreenPoint, 2>> clip_and_project(const Projector& view, const Vec3& a, const Vec3& b,
                                                           double near);

/// The pixel positions of the part of a segment in front of a perspective view's near plane; none when nothing is
/// left or an end lands `limit` pixels or more from the corner.
std::optional<std::array<Vec2, 2>> project_segment(const Projector& view, const Vec3& a, const Vec3& b,
                                                   double limit = 1e9);

/// From view space (x right, y up, looking down -z) to clip space, with the near depth at 0 and the far at 1.
Mat4 projection_matrix(const Projector& view);

}  // namespace qm
