/*
 * Takes a copy of the session's state before a call and writes it back if the call throws, so that
 * an exception ends as an error result. The copy is made outside the `try`, so a throw while
 * copying goes on to the caller. After a throw, the state is restored first and what may still be
 * unusable is reset next; the session's hook runs last, on the repaired session.
 */
#include "engine/guard.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/log.h"
#include "engine/history.h"
#include "engine/selection.h"
#include "engine/session.h"

namespace qm {
namespace {

constexpr std::string_view kLogTarget = "quillmere_engine::guard";

/// All that a call which is cut short may leave half done.
class Checkpoint {
 public:
  explicit Checkpoint(Session& session)
      : state_(make_snapshot(session, {})),
        undo_(session.undo),
        redo_(session.redo),
        document_name_(session.document_name),
        document_path_(session.document_path),
        modified_(session.modified),
        nest_steps_(session.nest_steps) {}

  void restore(Session& session) const {
    restore_snapshot(session, state_);
    // `restore_snapshot` leaves the history alone, so both lists are put back here.
    session.undo = undo_;
    session.redo = redo_;
    session.document_name = document_name_;
    session.document_path = document_path_;
    session.modified = modified_;
    session.nest_steps = nest_steps_;
  }

 private:
  UndoSnapshot state_;
  StepList undo_;
  StepList redo_;
  std::string document_name_;
  std::optional<std::string> document_path_;
  bool modified_;
  bool nest_steps_;
};

}  // namespace

EngineResult<> guarded(Session& session, std::string_view label, FunctionRef<void()> call) {
  const Checkpoint checkpoint(session);
  try {
    call();
    return {};
  } catch (...) {
    const std::string message = current_fault_message();
    const std::string description = fmt::format("`{}` panicked: {}", label, message);
    log_error(kLogTarget, "{}", description);
    checkpoint.restore(session);
    // The restored camera is the one from before the call, which may itself have been invalid.
    if (!camera_is_valid(session.model.camera)) session.model.camera = {};
    purge_selection(session);
    infer_reset(session.inference);
    if (session.fault_hook) session.fault_hook(session, description);
    return fail(CommandError(CommandError::Kind::Internal, message, label));
  }
}

void install_fault_logger() {
  // The initialiser of a static runs once, so a second call cannot make the handler its own
  // `previous`.
  static const std::terminate_handler previous = std::set_terminate([] {
    // `std::terminate` can also be reached without an exception, and then there is no message to
    // log.
    if (std::current_exception()) log_error(kLogTarget, "panic: {}", current_fault_message());
    if (previous) previous();
    std::abort();
  });
}

}  // namespace qm
