#pragma once

#include <string_view>

#include "base/result.h"
#include "json/json.h"
#include "mcp/backend.h"

// What the tools do. Each turns its arguments into calls of the backend, and gives a tool result, or the text of a
// failure that the agent should read.
namespace qm::mcp {

struct ToolCall {
  McpBackend& backend;
  std::string_view target;  ///< The tool's method or command, for a handler that serves several tools.
  Json arguments;           ///< An object that fits the tool's schema.
};

/// The arguments are those of the method `target`.
Result<Json> call_method(ToolCall& call);

/// The same, once their "path" is resolved.
Result<Json> call_file_method(ToolCall& call);

/// The same for a method that makes a picture, which the result then holds.
Result<Json> call_image_method(ToolCall& call);

/// The arguments are those of the command `target`.
Result<Json> call_command(ToolCall& call);

Result<Json> execute_tool(ToolCall& call);
Result<Json> commands_tool(ToolCall& call);
Result<Json> camera_tool(ToolCall& call);
Result<Json> view_tool(ToolCall& call);
Result<Json> script_tool(ToolCall& call);

/// The tool result that tells of a failure.
Json error_result(std::string_view text);

}  // namespace qm::mcp
