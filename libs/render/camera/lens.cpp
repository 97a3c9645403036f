/*
 * Converts between vertical field of view and focal length, and derives a thin lens from a camera
 * and its lens settings.
 */
#include "render/camera/lens.h"

#include <cmath>

#include "render/camera/view.h"

namespace qm {
namespace {

constexpr double kHalfFrameHeightMm = 12;

}  // namespace

double focal_length_mm(double fov_deg) { return kHalfFrameHeightMm / std::tan(to_radians(fov_deg) / 2); }

double fov_of_focal_length(double millimetres) { return to_degrees(2 * std::atan(kHalfFrameHeightMm / millimetres)); }

std::optional<ThinLens> thin_lens_params(const Camera& camera, const Lens& lens) {
  constexpr double kFarthestFocus = 1e6;

  const Camera usable = usable_camera(camera);
  const double f_stop = lens.f_stop.value_or(0);
  // A missing f-stop counts as 0 and fails the range, as does NaN.
  if (!(f_stop >= 0.5 && f_stop <= 256) || usable.projection == Projection::Parallel) return std::nullopt;

  const double fov = to_radians(usable.fov_deg);
  const double focal_length = focal_length_mm(usable.fov_deg);
  const double chosen = lens.focus_distance.value_or(0);
  // Without a usable chosen distance, the lens focuses at the target's distance.
  const double focus = chosen > 0 && chosen <= kFarthestFocus ? chosen : distance(usable.eye, usable.target);
  if (!std::isfinite(focus)) return std::nullopt;
  // 50 mm at f/2 gives 50 / 4 / 25.4, about 0.49 inches.
  return ThinLens{focal_length / (2 * f_stop) / 25.4, focus, focal_length, fov};
}

}  // namespace qm
