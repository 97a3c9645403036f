/*
 * Turns typed text into the one distance or point that a tool can use, and words the refusal when
 * it cannot. Entries are parsed first and then narrowed by single_length, whose empty result
 * covers both a wrong kind and a wrong number of lengths; the callers tell these apart to give the
 * fitting reason.
 */
#include "engine/tools/typed_values.h"

#include <cmath>

#include <fmt/format.h>

#include "model/core/tolerances.h"

namespace qm {

std::string unusable_value_text(std::string_view reason) { return fmt::format("can't use that value now: {}", reason); }

CommandFailure unusable_value(std::string_view reason) { return fail(failed_error(unusable_value_text(reason))); }

std::optional<double> single_length(const TypedEntry& entry) {
  const auto* typed = std::get_if<TypedLengths>(&entry);
  return typed && typed->lengths.size() == 1 ? std::optional(typed->lengths.front()) : std::nullopt;
}

std::optional<double> length_or_radius(const TypedEntry& entry) {
  const auto* typed = std::get_if<TypedRadius>(&entry);
  return typed ? typed->radius : single_length(entry);
}

EngineResult<double> parse_typed_distance(const Model& model, std::string_view text, std::string_view wrong_kind) {
  const TypedEntry entry = QM_TRY(parse_typed_point(model, text));
  if (!std::holds_alternative<TypedLengths>(entry)) return fail(failed_error(wrong_kind));
  return ok_or(single_length(entry), failed_error("type one distance"));
}

EngineResult<Vec3> typed_end_point(const Model& model, std::string_view text, const Segment& aim,
                                   std::string_view several) {
  const TypedEntry entry = QM_TRY(parse_typed_point(model, text));
  const std::optional<double> length = single_length(entry);
  // Several lengths are refused with the caller's words, while another kind of entry, such as
  // "3x", is quoted back.
  if (!length) return unusable_value(std::holds_alternative<TypedLengths>(entry) ? several : text);
  const std::optional<Vec3> direction = vec3_normalize_checked(aim.b - aim.a);
  if (!direction) return unusable_value("move the cursor to set the direction");
  if (std::abs(*length) <= kTolerance) return unusable_value("zero length");
  // The direction has length 1, so the typed number is the distance. A negative one goes away from
  // the pointer: -5 with the aim along x ends at 5 behind the start.
  return aim.a + *direction * *length;
}

// Zero and offsets within the tolerance count as positive, so the result is never 0 and can be
// used as a factor.
double side_of(double offset) { return offset < -kTolerance ? -1 : 1; }

}  // namespace qm
