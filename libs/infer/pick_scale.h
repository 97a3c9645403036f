#pragma once

#include <variant>

#include "geom/aabb.h"
#include "geom/vec.h"

namespace qm {

/// In a perspective view a pixel grows with its distance from the eye.
struct PerspectiveScale {
  Vec3 eye;
  double per_distance = 0;  ///< Inches of pixel for each inch of distance.
  bool operator==(const PerspectiveScale&) const = default;
};

/// In a parallel view all pixels are alike.
struct OrthographicScale {
  double pixel = 1;  ///< Inches.
  bool operator==(const OrthographicScale&) const = default;
};

/// How large a pixel is near a pick ray.
using PickScale = std::variant<OrthographicScale, PerspectiveScale>;

/// Whether everything is finite and pixels have a size.
bool pick_scale_is_valid(const PickScale& scale);

/// The size in inches of a pixel at `point`, held within 1e-9 and 1e9.
double pixel_size_at(const PickScale& scale, const Vec3& point);

/// A size that no pixel within `box` exceeds.
double largest_pixel_in(const PickScale& scale, const Aabb& box);

}  // namespace qm
