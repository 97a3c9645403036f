#include "engine/tools/typed_values.h"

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

double side_of(double offset) { return offset < -kTolerance ? -1 : 1; }

}  // namespace qm
