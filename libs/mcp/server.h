#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mcp/backend.h"

// The Model Context Protocol: JSON-RPC 2.0 with a message, or a batch of them, on each line. The server keeps nothing
// from one message to the next, and nothing that a client sends ends it.
namespace qm::mcp {

/// The reply to a line, without its line feed; none when the line asks for none.
std::optional<std::string> serve_stdio_line(McpBackend& backend, std::string_view line);

/// Answers the lines of the descriptor `input` on `output` until they end. The error is the system's error number.
Result<void, int> mcp_stdio_loop(McpBackend& backend, int input, int output);

}  // namespace qm::mcp
