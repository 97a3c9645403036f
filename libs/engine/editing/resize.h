#pragma once

#include "engine/error.h"
#include "engine/tool_view.h"

// Giving the open context a new size, so that a measured distance becomes a known one.
namespace qm {

struct Session;

/// The question to put before a resize, with the command that then carries it out. Lengths are inches.
ConfirmRequest resize_confirmation(const Session& session, double measured, double length);

/// Scales all in the open context about its origin. At the top level what else has a place in the world goes along:
/// annotations, axes, cameras, section planes and the stored ground.
EngineResult<> resize_by_factor(Session& session, double factor);

}  // namespace qm
