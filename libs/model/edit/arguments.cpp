/*
 * Turns non-finite and out-of-range numbers into errors. Finiteness is tested before range, so a
 * NaN gets the non-finite error, and a list stops at its first bad point; an empty list passes.
 */
#include "model/edit/arguments.h"

#include <cmath>

#include "model/core/tolerances.h"

namespace qm {

ModelResult<> require_finite(double value) {
  if (!std::isfinite(value)) return fail(ModelError::non_finite());
  return {};
}

ModelResult<> require_finite(const Vec3& vector) {
  if (!is_finite(vector)) return fail(ModelError::non_finite());
  return {};
}

ModelResult<> require_point(const Vec3& point) {
  QM_TRY(require_finite(point));
  if (!is_in_range(point)) return fail(ModelError::out_of_range());
  return {};
}

ModelResult<> require_points(std::span<const Vec3> points) {
  for (const Vec3& point : points) QM_TRY(require_point(point));
  return {};
}

}  // namespace qm
