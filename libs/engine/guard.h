#pragma once

#include <string_view>

#include "base/function_ref.h"
#include "engine/error.h"

namespace qm {

struct Session;

/// Runs `call`, so that a bug in it costs only this one call. If it throws, the document, the selection, the open group
/// and the history are put back, the fault is logged and told to the session's hook, and the result is an `Internal`
/// error that names `label`.
EngineResult<> guarded(Session& session, std::string_view label, FunctionRef<void()> call);

/// Has a fault that nothing catches logged before it ends the process. Only the first call does anything.
void install_fault_logger();

}  // namespace qm
