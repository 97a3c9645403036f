#pragma once

#include <string_view>

#include "base/result.h"
#include "json/fwd.h"
#include "mcp/backend.h"

namespace qm::mcp {

/// The result of "tools/list": the tools that `backend` can serve.
Json tool_list(const McpBackend& backend);

/// The result of "tools/call". It fails only when the call cannot be made: for an unknown tool, or arguments that do
/// not fit its schema. A call that was made and went wrong gives a result with "isError".
Result<Json> call_tool(McpBackend& backend, std::string_view name, Json arguments);

}  // namespace qm::mcp
