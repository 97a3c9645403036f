/*
 * Turns tool calls into backend calls and wraps the answers as content: pretty-printed JSON text,
 * or a PNG in Base64 followed by compact JSON. A handler for a file resolves its path against the
 * backend's root and writes it back into the arguments before the backend sees them. Commands go
 * through engine.execute, with the paths in their parameters confined first. QM_TRY hands a
 * failure straight up, so a step that fails ends the handler before any later backend call is
 * made.
 */
#include "mcp/tool_handlers.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <unistd.h>

#include "base/base64.h"
#include "base/file.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "engine/params.h"
#include "mcp/file_access.h"
#include "mcp/line_script.h"

namespace qm::mcp {
namespace {

constexpr const char* kImageMember = "pngBase64";

Json text_item(std::string_view text) { return {{"type", "text"}, {"text", text}}; }

Json text_result(const Json& answer) { return {{"content", Json::array({text_item(json::pretty(answer))})}}; }

Json image_result(std::string base64, Json answer) {
  // The picture travels as the image item, so leaving it here would send the whole Base64 string
  // twice.
  if (answer.is_object()) answer.erase(kImageMember);
  const Json image{{"type", "image"}, {"mimeType", "image/png"}, {"data", std::move(base64)}};
  return {{"content", Json::array({image, text_item(json::compact(answer))})}};
}

Result<Json> answer_of(McpBackend& backend, std::string_view method, const Json& params = Json::object()) {
  return text_result(QM_TRY(backend.call(method, params)));
}

Result<Json> call_engine_execute(McpBackend& backend, std::string_view command, Json params) {
  // This comes before the call, so a path that is refused never reaches the engine.
  params = QM_TRY(confine_param_paths(backend.root(), std::move(params)));
  return answer_of(backend, "engine.execute", {{"command", command}, {"params", std::move(params)}});
}

/// Resolves the argument "path" in its place, and gives it if there is one.
Result<std::optional<std::string>> resolve_path_argument(ToolCall& call) {
  // A missing path is no failure: the arguments stay as they are and the caller sees an empty
  // optional.
  auto path = param_text(call.arguments, "path");
  if (!path) return std::nullopt;
  path = QM_TRY(resolve_confined_path(call.backend.root(), *path));
  call.arguments["path"] = *path;
  return path;
}

/// The picture of an answer in Base64: its own, or else that in the file at `path`.
Result<std::string> image_data(const Json& answer, const std::string& path) {
  // Data in the answer itself wins, and then no file is opened.
  if (auto data = param_text(answer, kImageMember)) return *std::move(data);
  return base64_encode(QM_TRY(read_input_file(path, kMaxResourceBytes)));
}

/// A new temporary folder that no other user can look into. Its path is absolute, since the window has a working
/// folder of its own.
Result<std::string> make_private_folder() {
  const char* chosen = std::getenv("TMPDIR");
  const std::string parent = chosen && *chosen ? chosen : "/tmp";
  std::error_code error;
  // mkdtemp overwrites the six X in place, which is why this is a string of its own and not a view
  // or a literal. It creates the folder with mode 0700.
  std::string folder = std::filesystem::absolute(parent, error) / "quillmere-mcp-XXXXXX";
  // The order matters: mkdtemp is not tried on a path that could not be made absolute, and errno
  // is read only when mkdtemp was what failed.
  if (error || !::mkdtemp(folder.data())) {
    return fail(fmt::format("{}: {}", parent, os_error_text(error ? error.value() : errno)));
  }
  return folder;
}

/// A window hands its pictures over as files.
Result<Json> image_through_temporary_file(ToolCall& call) {
  static unsigned pictures_made = 0;
  const std::string folder = QM_TRY(make_private_folder());
  // Runs on every way out, the early returns of QM_TRY below included. The error code keeps a
  // failed removal from throwing out of a destructor.
  const ScopeExit clean_up([&] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  // In process 4120 the first picture is quillmere-mcp-4120-0.png and the next one, in a new
  // folder, quillmere-mcp-4120-1.png.
  const std::string path = fmt::format("{}/quillmere-mcp-{}-{}.png", folder, ::getpid(), pictures_made++);
  call.arguments["path"] = path;

  Json answer = QM_TRY(call.backend.call(call.target, call.arguments));
  std::string data = QM_TRY(image_data(answer, path));
  // The file is gone once this returns, so its path would mean nothing to the caller.
  if (answer.is_object()) answer.erase("path");
  return image_result(std::move(data), std::move(answer));
}

/// Whether the id, the label or an alias of a command holds `filter`, which is in lower case.
bool command_matches(const Json& command, std::string_view filter) {
  // A missing name or one that is not text does not match, rather than being an error.
  const auto holds_filter = [&](const Json* name) {
    return name && name->is_string() && ascii_lower(name->get_ref<const std::string&>()).contains(filter);
  };
  if (holds_filter(find_param(command, "id")) || holds_filter(find_param(command, "label"))) return true;
  const Json* aliases = find_param(command, "aliases");
  return aliases &&
         std::any_of(aliases->begin(), aliases->end(), [&](const Json& alias) { return holds_filter(&alias); });
}

}  // namespace

Result<Json> call_method(ToolCall& call) { return answer_of(call.backend, call.target, call.arguments); }

Result<Json> call_file_method(ToolCall& call) {
  // Only a failure matters here, since the resolved path is already in the arguments.
  QM_TRY(resolve_path_argument(call));
  return call_method(call);
}

Result<Json> call_image_method(ToolCall& call) {
  const auto path = QM_TRY(resolve_path_argument(call));
  // With a path given, the picture is written there and the temporary file is not needed.
  if (!path && call.backend.has_window()) return image_through_temporary_file(call);

  Json answer = QM_TRY(call.backend.call(call.target, call.arguments));
  // The file that was asked for is written, even if it cannot be read from here.
  auto data = image_data(answer, path.value_or(""));
  // Without a picture the answer still goes out as text, and the reason why reading failed is
  // dropped.
  return data ? image_result(*std::move(data), std::move(answer)) : text_result(answer);
}

Result<Json> call_command(ToolCall& call) {
  return call_engine_execute(call.backend, call.target, std::move(call.arguments));
}

Result<Json> execute_tool(ToolCall& call) {
  const std::string command = QM_TRY(required_text(call.arguments, "command"));
  // Indexing adds a null for a missing key, so absent and null parameters end alike, as an empty
  // object.
  Json params = std::move(call.arguments["params"]);
  return call_engine_execute(call.backend, command, params.is_null() ? Json::object() : std::move(params));
}

Result<Json> commands_tool(ToolCall& call) {
  Json commands = QM_TRY(call.backend.call("engine.commands", Json::object()));
  // An answer that is not an array passes through unfiltered.
  if (const auto filter = param_text(call.arguments, "filter"); filter && commands.is_array()) {
    // The filter is lowered once, as command_matches expects: "Push" becomes "push" and keeps a
    // command with the id "pushpull".
    std::erase_if(commands.get_ref<Json::array_t&>(),
                  [lower = ascii_lower(*filter)](const Json& command) { return !command_matches(command, lower); });
  }
  return text_result(commands);
}

Result<Json> camera_tool(ToolCall& call) {
  const Json& camera = call.arguments["camera"];
  if (camera.is_null()) return answer_of(call.backend, "camera.get");
  return answer_of(call.backend, "camera.set", {{"camera", camera}});
}

Result<Json> view_tool(ToolCall& call) {
  // The standard view comes before the zoom, so that the model is fitted as seen from there. The
  // camera is read last and shows the effect of both.
  if (const auto name = param_text(call.arguments, "name"))
    QM_TRY(call.backend.call("view.standard", {{"name", *name}}));
  if (param_flag(call.arguments, "zoom_extents") == true)
    QM_TRY(call.backend.call("view.zoom_extents", Json::object()));
  return answer_of(call.backend, "camera.get");
}

Result<Json> script_tool(ToolCall& call) {
  // An absent flag does not equal true, so the script stops at the first error by default.
  const OnError on_error = param_flag(call.arguments, "keep_going") == true ? OnError::KeepGoing : OnError::Stop;
  const ScriptReport report = run_line_script(call.backend, QM_TRY(required_text(call.arguments, "text")), on_error);
  // One failing line makes the whole call a failure, but its text is the full report, so the agent
  // can still see how far the script came.
  if (!report.errors.empty()) return fail(json::compact(script_report_json(report)));
  return text_result(script_report_json(report));
}

Json error_result(std::string_view text) { return {{"content", Json::array({text_item(text)})}, {"isError", true}}; }

}  // namespace qm::mcp
