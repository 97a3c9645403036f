#pragma once

#include <span>
#include <vector>

#include "geom/aabb.h"
#include "geom/vec.h"
#include "model/view/camera.h"
#include "render/camera/view.h"

// Framing things with a margin of 8 %, without turning the camera.

namespace qm {

/// The camera that frames `points`; the view's extent is their box, and decides how deep the target lies.
Camera fit_camera_to_points(const ViewParams& view, std::span<const Vec3> points);

/// Of `points`, those that come nearest to each side of the picture as `fit_camera_to_points` measures it for the
/// view: a sample that holds them is framed as all the points would be.
std::vector<Vec3> framing_points(const ViewParams& view, std::span<const Vec3> points);

/// The camera that frames `box`; an empty box leaves it where it is.
Camera fit_camera_to_box(const ViewParams& view, const Aabb& box);

/// The camera that frames the sphere around `box` with a margin of 10 %, for a picture of any shape. An empty box
/// stands for 100 inches around the origin.
Camera camera_zoom_to_bounds(const Camera& camera, const Aabb& box);

}  // namespace qm
