#pragma once

#include <optional>

#include "geom/vec.h"
#include "model/view/camera.h"

// Moving the camera by given amounts, in inches and degrees. Each gives none where the result would be no valid camera.

namespace qm {

/// Of someone standing: 5' 6".
inline constexpr double kDefaultEyeHeight = 66;
inline constexpr double kMaxEyeHeight = 1e7;

/// `camera`, if it is valid.
std::optional<Camera> valid_camera(const Camera& camera);

/// The camera with eye and target moved by `offset`, valid or not.
Camera slid_camera(Camera camera, const Vec3& offset);

/// Swings the eye about the target: `around` clockwise as seen from above, then `down` towards the ground. A tilt that
/// would end near a pole is dropped, unless it leads away from it. Up becomes z.
std::optional<Camera> orbit_camera_degrees(const Camera& camera, double around, double down);

/// Slides the camera in its own image plane.
std::optional<Camera> pan_camera(const Camera& camera, double right, double up);

/// Makes what is at the target `factor` times as large.
std::optional<Camera> zoom_camera(const Camera& camera, double factor);

/// The same about the middle of two points, which becomes the target.
std::optional<Camera> zoom_window_camera(const Camera& camera, const Vec3& a, const Vec3& b, double factor);

/// Looks at the middle of two points, without turning, with a view as high as they are apart.
std::optional<Camera> frame_corners_camera(const Camera& camera, const Vec3& a, const Vec3& b);

/// Turns the view about the eye: `yaw` to the left, then `pitch` up. None for a view straight up or down.
std::optional<Camera> look_around_camera(const Camera& camera, double yaw, double pitch);

/// Turns to the left, then goes forward on the level and up.
std::optional<Camera> walk_camera(const Camera& camera, double forward, double turn, double up);

/// Puts the eye above `point`, in perspective. Without `look_at` it looks level, the way it was heading.
std::optional<Camera> stand_camera_at(const Camera& camera, const Vec3& point, std::optional<Vec3> look_at,
                                      double eye_height);

/// Lifts or lowers the camera until its eye is at z = `height`.
std::optional<Camera> camera_at_height(const Camera& camera, double height);

}  // namespace qm
