#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/command.h"
#include "json/fwd.h"

namespace qm {

/// Every built-in command, in a fixed order. It never changes, and any thread may read it.
std::span<const CommandSpec> registry();

/// The command with this id, in any case and with any white space around it; null when there is none.
const CommandSpec* find_command(std::string_view id);

/// The id that a name stands for, as an id, an alias or a single-key shortcut; else the name trimmed and in lower case.
std::string resolve_command(std::string_view name);

/// A command, and whether it can run now.
struct CommandStatus {
  const CommandSpec* spec;
  Refusal reason;

  bool enabled() const { return !reason; }
};

CommandStatus command_status(const CommandSpec& spec, const Session& session);

/// Fails with the command's reason when it cannot run now.
EngineResult<> require_available(const CommandSpec& spec, const Session& session);

/// A command as the control port, the command line and the MCP server list it.
Json command_row_json(const CommandStatus& status);

/// The rows of the whole registry.
Json command_rows_json(const Session& session);

}  // namespace qm
