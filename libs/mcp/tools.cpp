/*
 * Lists the tools and carries out calls of them by name. A call first finds its entry, then has
 * its arguments checked against the entry's schemas, and only then reaches the handler, so
 * handlers can rely on the listed arguments having the right types. Listing and lookup apply the
 * same test of the window, so a tool that is not listed cannot be called by guessing its name
 * either.
 */
#include "mcp/tools.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/params.h"
#include "mcp/tool_table.h"

namespace qm::mcp {
namespace {

bool can_serve(const McpBackend& backend, const McpTool& tool) { return !tool.needs_window || backend.has_window(); }

Json input_schema(const McpTool& tool) {
  Json properties = Json::object();
  for (const auto& [name, schema] : tool.properties) properties[std::string(name)] = schema_json(schema);
  return {{"type", "object"}, {"properties", std::move(properties)}, {"required", tool.required}};
}

Result<const McpTool*> find_tool(const McpBackend& backend, std::string_view name) {
  const auto tool = std::ranges::find(mcp_tools(), name, &McpTool::name);
  // The name comes from the caller and may be of any length, so the message quotes only its start.
  if (tool == mcp_tools().end()) return fail(fmt::format("unknown tool `{}`", first_chars(name, 64)));
  if (can_serve(backend, *tool)) return &*tool;
  return fail(fmt::format("tool `{}` needs the app: connect with `quillmere-cli mcp --connect HOST:PORT`", name));
}

/// Null counts as absent throughout, and arguments that the tool does not list pass unchecked.
Result<void> check_arguments(const McpTool& tool, const Json& arguments) {
  if (!arguments.is_object() && !arguments.is_null()) {
    return fail(fmt::format("`arguments` of `{}` must be an object", tool.name));
  }
  const auto given = [&](std::string_view name) {
    const Json* value = find_param(arguments, name);
    return value && !value->is_null() ? value : nullptr;
  };
  // Missing arguments are reported before wrong ones, and a required argument that is null counts
  // as missing.
  for (const std::string_view name : tool.required) {
    if (!given(name)) return fail(fmt::format("`{}` needs `{}`", tool.name, name));
  }
  for (const auto& [name, schema] : tool.properties) {
    if (const Json* value = given(name); value && !schema_accepts(*value, schema)) {
      // The message quotes the schema, so the agent can correct the argument without listing the
      // tools again.
      return fail(fmt::format("`{}` of `{}` must match {}", name, tool.name, json::compact(schema_json(schema))));
    }
  }
  return {};
}

}  // namespace

Json tool_list(const McpBackend& backend) {
  Json tools = Json::array();
  for (const McpTool& tool : mcp_tools()) {
    if (!can_serve(backend, tool)) continue;
    tools.push_back({{"name", tool.name}, {"description", tool.description}, {"inputSchema", input_schema(tool)}});
  }
  return {{"tools", std::move(tools)}};
}

Result<Json> call_tool(McpBackend& backend, std::string_view name, Json arguments) {
  const McpTool& tool = *QM_TRY(find_tool(backend, name));
  QM_TRY(check_arguments(tool, arguments));
  // Handlers index the arguments as an object, so null must become one. A tool without properties
  // gets an empty object whatever was sent: undo with {"x": 1} runs with {}.
  if (arguments.is_null() || tool.properties.empty()) arguments = Json::object();

  ToolCall call{backend, tool.target, std::move(arguments)};
  Result<Json> result = tool.handler(call);
  return result ? *std::move(result) : error_result(result.error());
}

}  // namespace qm::mcp
