#pragma once

#include <optional>

#include "geom/mat.h"

namespace qm {

/// A transform as the product `outer * inner` of two that do not shear.
struct ShearFactors {
  Mat4 outer;
  /// A rotation about the origin.
  Mat4 inner;
};

/// A glTF node can only scale, turn and move, so a transform that shears takes two. None when one will do.
std::optional<ShearFactors> factor_shear(const Mat4& transform);

}  // namespace qm
