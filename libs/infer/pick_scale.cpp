/*
 * Checks a pick scale and turns it into pixel sizes, for one point or as an upper bound over a
 * box.
 */
#include "infer/pick_scale.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

constexpr double kSmallestPixel = 1e-9;
constexpr double kLargestPixel = 1e9;

// NaN fails both comparisons, so it is refused along with zero, negative and infinite sizes.
bool is_size(double size) { return size > 0 && size < kInfinity; }

}  // namespace

bool pick_scale_is_valid(const PickScale& scale) {
  if (const auto* view = std::get_if<PerspectiveScale>(&scale))
    return is_finite(view->eye) && is_size(view->per_distance);
  return is_size(std::get<OrthographicScale>(scale).pixel);
}

double pixel_size_at(const PickScale& scale, const Vec3& point) {
  const auto* view = std::get_if<PerspectiveScale>(&scale);
  const double size = view ? distance(view->eye, point) * view->per_distance : std::get<OrthographicScale>(scale).pixel;
  // At the eye itself the size would be 0; the clamp makes it 1e-9, so callers can divide by it. A
  // size that is not finite becomes 1.
  return std::isfinite(size) ? std::clamp(size, kSmallestPixel, kLargestPixel) : 1;
}

double largest_pixel_in(const PickScale& scale, const Aabb& box) {
  const auto* view = std::get_if<PerspectiveScale>(&scale);
  if (!view) return pixel_size_at(scale, {});
  // On each axis the farther side counts: with the eye at x = 0 and a box from -1 to 3, that is 3.
  const Vec3 to_farthest = component_max(component_abs(box.min - view->eye), component_abs(box.max - view->eye));
  const double size = length(to_farthest) * view->per_distance;
  return size < kLargestPixel ? std::max(size, kSmallestPixel) : kLargestPixel;
}

}  // namespace qm
