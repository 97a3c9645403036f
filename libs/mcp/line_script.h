#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "mcp/backend.h"

// A line script drives a session as a user would, one statement to a line. docs/mcp.md has the language.
namespace qm::mcp {

struct ScriptError {
  std::size_t line = 0;  ///< From 1.
  std::string message;
};

struct ScriptReport {
  std::vector<ScriptError> errors;
  std::size_t ok = 0;       ///< Statements that succeeded.
  std::size_t skipped = 0;  ///< Statements that an earlier failure kept from running.
};

enum class OnError { Stop, KeepGoing };

ScriptReport run_line_script(McpBackend& backend, std::string_view text, OnError on_error);

/// {"errors": [{"line", "message"}], "ok", "skipped"}.
Json script_report_json(const ScriptReport& report);

}  // namespace qm::mcp
