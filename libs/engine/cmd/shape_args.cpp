/*
 * Reads directions, angles and edge counts from a command's arguments and turns bad values into
 * errors that name the argument. Directions come back at unit length, with an absent one kept
 * apart from a zero vector, which is an error. Angles take two calls: `angle_in_degrees` reads a
 * number or a text, and `bounded_radians` limits and converts the result.
 */
#include "engine/cmd/shape_args.h"

#include <cmath>

#include "engine/lengths.h"
#include "json/json.h"
#include "model/edit/arcs.h"

namespace qm {

EngineResult<std::optional<Vec3>> optional_direction(const Args& args, std::string_view key) {
  if (!args.has(key)) return std::nullopt;
  const std::optional<Vec3> direction = vec3_normalize_checked(QM_TRY(args.point(key)));
  if (!direction) return args.invalid("`{}` must be a non-zero vector", key);
  return direction;
}

EngineResult<Vec3> direction_or_up(const Args& args, std::string_view key) {
  return QM_TRY(optional_direction(args, key)).value_or(kUnitZ);
}

EngineResult<double> angle_in_degrees(const Args& args) {
  const Json* value = args.find("angle");
  if (!value) return args.invalid("`angle` (degrees) is required");
  // The key is present at this point, so the fallback of 0 is not what decides the angle.
  if (!value->is_string()) return args.number_or("angle", 0);
  const auto degrees = parse_angle(text_or_empty(*value));
  if (!degrees) return args.invalid("`angle`: {}", degrees.error().message());
  return *degrees;
}

EngineResult<double> bounded_radians(const Args& args, double degrees) {
  constexpr double kMaxDegrees = 1e6;
  // Written as a negated `<=` so that NaN, for which the comparison is false, is refused too.
  if (!(std::abs(degrees) <= kMaxDegrees)) return args.invalid("`angle` out of range");
  return to_radians(degrees);
}

EngineResult<std::uint64_t> segment_count(const Args& args, std::string_view key, std::uint64_t least,
                                          std::uint64_t fallback) {
  const std::uint64_t count = QM_TRY(args.count_or(key, fallback));
  if (count < least || count > kMaxArcSegments) return args.invalid("`{}` must be {}…{}", key, least, kMaxArcSegments);
  return count;
}

}  // namespace qm
