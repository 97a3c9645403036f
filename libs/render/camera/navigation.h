#pragma once

#include "geom/vec.h"
#include "model/view/camera.h"
#include "render/camera/view.h"

// How the pointer moves the camera. Each starts from `usable_camera`, takes a non-finite step as 0, and leaves the
// camera where it was rather than make it unusable.

namespace qm {

/// `moved` when it is valid and has not run off beyond 1e10 inches, else `fallback`.
Camera accepted_camera(const Camera& moved, const Camera& fallback);

/// Slides the camera so that the scene follows a drag of `pixels`.
Camera pan_camera_pixels(const ViewParams& view, Vec2 pixels);

/// Swings the eye about the target by steps in radians, keeping z up and stopping short of the poles.
Camera orbit_camera(const Camera& camera, double yaw_step, double pitch_step);

/// Moves a fifth of the way to the point under `pointer` for each step; negative steps move away.
Camera zoom_camera_at(const ViewParams& view, Vec2 pointer, double steps);

Camera camera_with_fov(const Camera& camera, double fov_deg);
Camera adjust_camera_fov(const Camera& camera, double delta_deg);

}  // namespace qm
