#pragma once

#include <string_view>

#include "engine/error.h"
#include "json/json.h"

namespace qm {

struct Session;

/// Runs the command of the registry or of the host that `name` stands for. One that changes the model is one undo
/// step. A failure, an internal fault included, leaves the model as it was. Handlers and tools may call this too.
CommandResult execute_command(Session& session, std::string_view name, const Json& arguments = {});

}  // namespace qm
