#pragma once

#include <span>

#include "geom/vec.h"
#include "model/core/model_error.h"

// The checks that operations make of their arguments before they change anything.

namespace qm {

/// Fail with "non-finite number".
ModelResult<> require_finite(double value);
ModelResult<> require_finite(const Vec3& vector);

/// Finite and within `kMaxCoordinate`, else "non-finite number" or "value out of range".
ModelResult<> require_point(const Vec3& point);
ModelResult<> require_points(std::span<const Vec3> points);

}  // namespace qm
