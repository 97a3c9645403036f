#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/schema.h"
#include "mcp/tool_handlers.h"

namespace qm::mcp {

/// One tool: what the agent is told of it, and what a call of it does.
struct McpTool {
  std::string_view name;
  std::string description;
  std::map<std::string_view, Schema> properties{};
  std::vector<std::string_view> required{};
  Result<Json> (*handler)(ToolCall&) = call_method;
  std::string_view target{};
  bool needs_window = false;
};

/// In the order in which they are listed.
std::span<const McpTool> mcp_tools();

}  // namespace qm::mcp
