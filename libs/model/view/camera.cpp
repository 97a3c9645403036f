/*
 * Tells whether a camera can give a view, testing its vectors before its lens numbers.
 */
#include "model/view/camera.h"

#include <algorithm>
#include <cmath>

#include "model/core/tolerances.h"

namespace qm {

bool camera_is_valid(const Camera& camera) {
  constexpr double kMinUpOffset = 1e-9;
  if (!is_finite(camera.eye) || !is_finite(camera.target) || !is_finite(camera.up)) return false;
  const Vec3 view = camera.target - camera.eye;
  const double reach = length(view);
  // The bound grows with the distance because the cross product does; an up vector parallel to the
  // view gives 0.
  return reach > kTolerance && length(cross(camera.up, view)) > kMinUpOffset * std::max(1.0, reach) &&
         camera.fov_deg >= kMinFovDeg && camera.fov_deg <= kMaxFovDeg && std::isfinite(camera.ortho_height) &&
         camera.ortho_height > 0;
}

}  // namespace qm
