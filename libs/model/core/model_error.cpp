/*
 * Builds the failures that model operations return and turns them into English text. The factories
 * pair a `Kind` with a detail string, left empty where the kind says enough, and `message()` adds
 * the detail for just those kinds whose factory here fills it. A new kind therefore needs a case
 * in the switch as well as a way to make it.
 */
#include "model/core/model_error.h"

#include "base/check.h"

namespace qm {

ModelError ModelError::non_finite() { return {Kind::NonFinite, {}}; }
ModelError ModelError::out_of_range() { return {Kind::OutOfRange, {}}; }
ModelError ModelError::zero_length_edge() { return {Kind::ZeroLengthEdge, {}}; }
// The id is kept as text, so the message for face 7 reads "entity not found: f7".
ModelError ModelError::missing_entity(EntityId id) { return {Kind::MissingEntity, id_text(id)}; }
ModelError ModelError::missing(std::string_view what) { return {Kind::Missing, std::string(what)}; }
ModelError ModelError::not_planar() { return {Kind::NotPlanar, {}}; }
ModelError ModelError::degenerate(std::string_view what) { return {Kind::Degenerate, std::string(what)}; }
ModelError ModelError::push_pull_too_far() { return {Kind::PushPullTooFar, {}}; }
ModelError ModelError::empty_selection() { return {Kind::EmptySelection, {}}; }
ModelError ModelError::nesting_too_deep() { return {Kind::NestingTooDeep, {}}; }
ModelError ModelError::component_cycle() { return {Kind::ComponentCycle, {}}; }
// The view is copied into a string that the error owns, so it can outlive its source, such as the
// local `clean` in `add_material`.
ModelError ModelError::invalid_name(std::string_view why) { return {Kind::InvalidName, std::string(why)}; }
ModelError ModelError::not_allowed(std::string_view why) { return {Kind::NotAllowed, std::string(why)}; }
ModelError ModelError::limit_exceeded(std::string_view what) { return {Kind::LimitExceeded, std::string(what)}; }
ModelError ModelError::invalid_model(std::string_view finding) { return {Kind::InvalidModel, std::string(finding)}; }

std::string ModelError::message() const {
  switch (kind) {
    case Kind::NonFinite: return "non-finite number";
    case Kind::OutOfRange: return "value out of range";
    case Kind::ZeroLengthEdge: return "zero-length edge";
    case Kind::MissingEntity: return "entity not found: " + detail;
    // The detail opens this message, so it has to read as the subject of the sentence.
    case Kind::Missing: return detail + " not found";
    case Kind::NotPlanar: return "geometry is not planar";
    case Kind::Degenerate: return "degenerate geometry: " + detail;
    case Kind::PushPullTooFar: return "push/pull distance too large: geometry would collapse";
    case Kind::EmptySelection: return "empty selection";
    case Kind::NestingTooDeep: return "component nesting too deep";
    case Kind::ComponentCycle: return "component cycle";
    case Kind::InvalidName: return "invalid name: " + detail;
    case Kind::NotAllowed: return "not allowed: " + detail;
    case Kind::LimitExceeded: return "limit exceeded: " + detail;
    case Kind::InvalidModel: return "invalid model: " + detail;
  }
  // Each case above returns, so control gets here only when `kind` holds a value that none of them
  // names.
  QM_UNREACHABLE();
}

}  // namespace qm
