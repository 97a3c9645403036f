#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "model/core/ids.h"

namespace qm {

/// Why an operation on the model was refused. Make one with the function of its kind:
/// `return fail(ModelError::degenerate("zero-area face"));`
struct ModelError {
  enum class Kind {
    NonFinite,
    OutOfRange,
    ZeroLengthEdge,
    MissingEntity,
    Missing,
    NotPlanar,
    Degenerate,
    PushPullTooFar,
    EmptySelection,
    NestingTooDeep,
    ComponentCycle,
    InvalidName,
    NotAllowed,
    LimitExceeded,
    InvalidModel,
  };

  Kind kind = Kind::InvalidModel;
  /// What the message names or adds; empty for the kinds whose message is fixed.
  std::string detail;

  static ModelError non_finite();
  static ModelError out_of_range();
  static ModelError zero_length_edge();
  static ModelError missing_entity(EntityId id);
  static ModelError missing(std::string_view what);
  template <char Letter>
  static ModelError missing(Id<Letter> id) {
    return missing(id_text(id));
  }
  static ModelError not_planar();
  static ModelError degenerate(std::string_view what);
  static ModelError push_pull_too_far();
  static ModelError empty_selection();
  static ModelError nesting_too_deep();
  static ModelError component_cycle();
  static ModelError invalid_name(std::string_view why);
  static ModelError not_allowed(std::string_view why);
  static ModelError limit_exceeded(std::string_view what);
  static ModelError invalid_model(std::string_view finding);

  /// The text shown to users and callers.
  std::string message() const;

  bool operator==(const ModelError&) const = default;
};

/// What a model operation that can be refused returns.
template <class T = void>
using ModelResult = Result<T, ModelError>;

}  // namespace qm
