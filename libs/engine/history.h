#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/function_ref.h"
#include "engine/error.h"
#include "engine/session.h"

// Undo steps. The body of a step is a callable without parameters that returns a `Result`.
namespace qm {

inline constexpr std::size_t kMaxUndoSteps = 100;

UndoSnapshot make_snapshot(Session& session, std::string_view label);

/// Puts the model, the selection and the open group back. The history stays as it is.
void restore_snapshot(Session& session, const UndoSnapshot& snapshot);

using StepBody = FunctionRef<EngineResult<>()>;

/// `transact` for a body without a value.
EngineResult<> run_step(Session& session, std::string_view label, StepBody body);

/// Hands `run` the body without its value, and returns that value if `run` succeeds.
template <class Body, class Value = typename std::invoke_result_t<Body&>::value_type>
EngineResult<Value> keeping_value(Body& body, FunctionRef<EngineResult<>(StepBody)> run) {
  if constexpr (std::is_void_v<Value>) {
    return run([&]() -> EngineResult<> { return body(); });
  } else {
    std::optional<Value> value;
    QM_TRY(run([&]() -> EngineResult<> {
      value.emplace(QM_TRY(body()));
      return {};
    }));
    return *std::move(value);
  }
}

/// Runs `body` as one undo step and returns what it returns. If it fails, or leaves the model invalid, all that it did
/// is rolled back; if it changes nothing, no step is recorded. Commands that change the model already run in one.
template <class Body>
auto transact(Session& session, std::string_view label, Body&& body) {
  return keeping_value(body, [&](StepBody step) { return run_step(session, label, step); });
}

/// The step that a tool made last, which a typed value may still replace. No other step is ever touched through it.
///
///     QM_TRY(step_.commit(session, "Circle", [&] { return draw_circle(session, centre, radius); }));
///     ...
///     QM_TRY(step_.amend(session, "the last circle can no longer be changed",
///                        [&] { return draw_circle(session, centre, typed_radius); }));
class AmendableStep {
 public:
  /// `transact`, remembering the step. After a failure the earlier step is still the one remembered.
  template <class Body>
  auto commit(Session& session, std::string_view label, Body&& body) {
    return keeping_value(body, [&](StepBody step) { return commit_step(session, label, step); });
  }

  /// Whether the remembered step is the newest in the history.
  bool is_newest(const Session& session) const;

  /// Runs `body` in place of the remembered step, on the state from before that step and under its label. If `body`
  /// fails, the step and its result stay. Fails with the text `too_late` when the step is no longer the newest.
  template <class Body>
  auto amend(Session& session, std::string_view too_late, Body&& body) {
    return keeping_value(body, [&](StepBody step) { return amend_step(session, too_late, step); });
  }

  /// Undoes the remembered step for good, if it is the newest.
  bool take_back(Session& session);

  void forget() { id_.reset(); }

 private:
  EngineResult<> commit_step(Session& session, std::string_view label, StepBody body);
  EngineResult<> amend_step(Session& session, std::string_view too_late, StepBody body);

  std::optional<StepId> id_;
};

/// Each gives the label of the step, or none when there is no step or one is still running.
std::optional<std::string> undo_step(Session& session);
std::optional<std::string> redo_step(Session& session);

}  // namespace qm
