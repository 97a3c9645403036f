/*
 * Answers JSON-RPC messages that arrive one line at a time. The loop reads a line,
 * serve_stdio_line parses it, and a single message or each member of a batch goes through
 * handle_request to a handler found in kMethods. A handler returns an Answer, either a result or
 * an RpcError, and reply wraps it with the request's id. Handlers get at the model only through
 * the backend. A bad request is answered with an error, whereas a failed read or write ends the
 * loop.
 */
#include "mcp/server.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/file.h"
#include "base/line_reader.h"
#include "base/text.h"
#include "base/version.h"
#include "engine/params.h"
#include "json/json.h"
#include "mcp/tools.h"

namespace qm::mcp {
namespace {

// 64 MiB, or 67,108,864 bytes.
constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;
// A batch of 1001 gets one error, and none of its messages runs.
constexpr std::size_t kMaxBatchSize = 1000;

/// Newest first.
constexpr std::string_view kProtocolVersions[]{"2025-06-18", "2025-03-26", "2024-11-05"};

constexpr std::string_view kInstructions =
    "Quillmere is a 3D modelling app: faces, edges, groups and components, Z up, lengths in inches internally "
    R"((strings like "2m" or "300mm" are accepted everywhere). Fastest path: `execute` with JSON (e.g. rectangle )"
    R"({corner:[0,0,0], size:["2m","1m"]}, then pushpull {face:"f9", distance:"-3m"}: a ground face faces down). )"
    R"(Or work like a user: tool_start rectangle, tool_pointer clicks, then vcb "2m,1m". `commands` lists every )"
    "command and its parameters. Verify with inspect_model and look with render_image.";

constexpr std::string_view kJsonType = "application/json";

// A resource is a named view of one backend method: reading `uri` calls `method` without
// parameters and returns its result as text.
struct Resource {
  std::string_view uri;
  std::string_view name;
  std::string_view description;
  std::string_view method;
};

constexpr Resource kResources[]{
    {"model://summary", "Model summary",
     "Units, counts, bounds, tags, materials, definitions, tool and selection (inspect_model).", "model.inspect"},
    {"model://commands", "Command catalog", "Every command: id, label, menu, shortcut, aliases, parameters.",
     "engine.commands"},
};

// The numbers go out on the wire, so they must not change. All but the last are JSON-RPC's own
// codes; the last is the one MCP uses for a resource that is not found.
enum class Code {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  UnknownResource = -32002,
};

struct RpcError {
  Code code;
  std::string message;
};

using Answer = Result<Json, RpcError>;

auto refuse(Code code, std::string message) { return fail(RpcError{code, std::move(message)}); }

// The methods.

Answer initialize(McpBackend& backend, const Json& params) {
  // A listed version is echoed back; for any other, or none, the newest is offered. "2024-11-05"
  // gets itself, "1999-01-01" gets "2025-06-18".
  const std::string asked = param_text(params, "protocolVersion").value_or("");
  const Json fixed_list{{"listChanged", false}};
  return Json{{"protocolVersion", std::ranges::count(kProtocolVersions, asked) > 0 ? asked : kProtocolVersions[0]},
              {"capabilities", {{"resources", fixed_list}, {"tools", fixed_list}}},
              {"serverInfo", {{"name", "quillmere"}, {"title", "Quillmere"}, {"version", app_version()}}},
              {"instructions", fmt::format("{} Backend: {}.", kInstructions, backend.describe())}};
}

Answer ping(McpBackend&, const Json&) { return Json::object(); }

Answer tools_list(McpBackend& backend, const Json&) { return tool_list(backend); }

Answer tools_call(McpBackend& backend, const Json& params) {
  const auto name = param_text(params, "name");
  if (!name) return refuse(Code::InvalidParams, "missing tool `name`");
  // Without `arguments` the tool is handed null. An error from call_tool turns into a protocol
  // error here, while a value is passed on unchanged as the result.
  auto result = call_tool(backend, *name, params.value("arguments", Json()));
  if (!result) return refuse(Code::InvalidParams, result.error());
  return *std::move(result);
}

Answer resources_list(McpBackend&, const Json&) {
  Json resources = Json::array();
  for (const Resource& resource : kResources) {
    resources.push_back({{"uri", resource.uri},
                         {"name", resource.name},
                         {"description", resource.description},
                         {"mimeType", kJsonType}});
  }
  return Json{{"resources", std::move(resources)}};
}

// There are no templates, but an empty list lets a client ask without getting a "not found" error.
Answer resource_templates_list(McpBackend&, const Json&) { return Json{{"resourceTemplates", Json::array()}}; }

Answer resources_read(McpBackend& backend, const Json& params) {
  const auto uri = param_text(params, "uri");
  if (!uri) return refuse(Code::InvalidParams, "missing `uri`");
  const Resource* resource = std::ranges::find(kResources, *uri, &Resource::uri);
  if (resource == std::end(kResources)) {
    return refuse(Code::UnknownResource, fmt::format("unknown resource `{}`", first_chars(*uri, 128)));
  }
  const auto value = backend.call(resource->method, Json::object());
  if (!value) return refuse(Code::InternalError, value.error());
  // The value is serialised into a string, so the client has to parse `text` a second time to get
  // the JSON.
  const Json content{{"uri", *uri}, {"mimeType", kJsonType}, {"text", json::compact(*value)}};
  return Json{{"contents", Json::array({content})}};
}

// Every handler has this one signature, even those that ignore an argument, so that the table can
// hold plain function pointers.
struct Method {
  std::string_view name;
  Answer (*run)(McpBackend&, const Json& params);
};

constexpr Method kMethods[]{
    {"initialize", initialize},         {"ping", ping},
    {"tools/list", tools_list},         {"tools/call", tools_call},
    {"resources/list", resources_list}, {"resources/templates/list", resource_templates_list},
    {"resources/read", resources_read},
};

// Messages.

Answer run_method(McpBackend& backend, std::string_view name, const Json& params) {
  // Null is let through because a request without `params` arrives here with null in their place.
  if (!params.is_structured() && !params.is_null()) {
    return refuse(Code::InvalidRequest, "`params` must be an object or an array");
  }
  const Method* method = std::ranges::find(kMethods, name, &Method::name);
  if (method != std::end(kMethods)) return method->run(backend, params);
  return refuse(Code::MethodNotFound, fmt::format("method `{}` not found", first_chars(name, 64)));
}

// The message carries either `result` or `error`, never both.
Json reply(const Json& id, Answer answer) {
  Json message{{"jsonrpc", "2.0"}, {"id", id}};
  if (answer) {
    message["result"] = *std::move(answer);
  } else {
    message["error"] = {{"code", std::to_underlying(answer.error().code)}, {"message", answer.error().message}};
  }
  return message;
}

// The id is null unless the caller has already read a valid one from the message.
Json invalid_request(std::string message, const Json& id = {}) {
  return reply(id, refuse(Code::InvalidRequest, std::move(message)));
}

// The id is null because a line that could not be read yields none to echo.
std::string unreadable_line(std::string message) {
  return json::compact(reply(nullptr, refuse(Code::ParseError, std::move(message))));
}

/// None for a notification, and for a response of the client's.
std::optional<Json> handle_request(McpBackend& backend, Json& message) {
  if (!message.is_object()) return invalid_request("message must be an object");
  const Json id = message.value("id", Json());
  // An id of the wrong type is not echoed; the error goes out with a null id.
  if (id.is_structured() || id.is_boolean()) return invalid_request("`id` must be a string, a number or null");

  const auto method = param_text(message, "method");
  // Must come before the check for a missing method: a client's response has no method either, but
  // deserves silence and not an error.
  if (!method && (message.contains("result") || message.contains("error"))) return std::nullopt;
  if (!method) return invalid_request("missing `method`", id);
  // Tests for the key and not for its value: `"id": null` is still answered, with a null id.
  // Without the key the message is a notification and its method is not run.
  if (!message.contains("id")) return std::nullopt;
  // Indexing adds a null `params` when there is none, which is why the message is taken by
  // non-const reference.
  return reply(id, run_method(backend, *method, message["params"]));
}

// Messages run one after another in their order, so a later one meets whatever an earlier one did
// to the backend. An array inside the batch is refused as not being an object, so batches do not
// nest.
std::optional<Json> handle_batch(McpBackend& backend, Json& batch) {
  if (batch.empty()) return invalid_request("empty batch");
  if (batch.size() > kMaxBatchSize) {
    return invalid_request(fmt::format("batches are limited to {} requests", kMaxBatchSize));
  }
  Json replies = Json::array();
  for (Json& message : batch) {
    if (auto answer = handle_request(backend, message)) replies.push_back(*std::move(answer));
  }
  // A batch of nothing but notifications and responses gets no reply at all, not an empty array.
  if (replies.empty()) return std::nullopt;
  return replies;
}

}  // namespace

std::optional<std::string> serve_stdio_line(McpBackend& backend, std::string_view line) {
  if (!is_valid_utf8(line)) return unreadable_line("request is not UTF-8");
  line = trim(line);
  if (line.empty()) return std::nullopt;
  auto message = json::parse(line);
  if (!message) return unreadable_line("parse error: " + message.error().text());

  const auto answer = message->is_array() ? handle_batch(backend, *message) : handle_request(backend, *message);
  if (!answer) return std::nullopt;
  return json::compact(*answer);
}

Result<void, int> mcp_stdio_loop(McpBackend& backend, int input, int output) {
  LineReader lines(input, kMaxLineBytes);
  while (true) {
    std::optional<std::string> answer;
    if (const auto line = lines.next()) {
      // A successful read that holds no line is the end of the input, and the only way for the
      // loop to end without an error.
      if (!*line) return {};
      answer = serve_stdio_line(backend, **line);
    } else if (line.error() == LineReader::kTooLong) {
      // The rest of the long line has to go first, or its tail would be read as the next request.
      QM_TRY(lines.skip_line());
      answer = unreadable_line(fmt::format("request line longer than {} bytes", kMaxLineBytes));
    } else {
      return fail(line.error());
    }
    // The line feed joins the answer's own buffer, as the client needs it to tell where the reply
    // ends.
    if (answer) QM_TRY(write_all(output, bytes_of(answer->append(1, '\n'))));
  }
}

}  // namespace qm::mcp
