#include "mcp/remote_session.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/params.h"
#include "json/json.h"
#include "mcp/connection.h"
#include "mcp/input_requests.h"

namespace qm::mcp {
namespace {

constexpr std::string_view kReadOnlyMethods[]{"menu.list",     "ui.render",     "tool.state",     "camera.get",
                                              "model.inspect", "ui.screenshot", "engine.commands"};

/// The methods whose "path" texts name files, at any depth of their parameters, as those that the tools confine.
constexpr std::string_view kFileMethods[]{"engine.execute", "app.open",  "app.save",     "app.import",
                                          "app.export",     "ui.render", "ui.screenshot"};

/// The farthest position that a window takes, just within its limit of a million.
constexpr double kWindowFarthest = 999'999;

struct SendError {
  std::string message;
  bool lost = false;  ///< The window may have got the request.
};

std::string outcome_unknown(std::string_view method) {
  return fmt::format("`{}` may or may not have been applied. Inspect the model first", method);
}

std::string failure_message(const Json& reply, std::string_view method) {
  const Json* error = find_param(reply, "error");
  std::string message = "error";
  if (error) message = error->is_string() ? error->get<std::string>() : param_text(*error, "message").value_or(message);

  const auto state = param_text(reply, "state");
  if (state == "not-run") {
    return fmt::format("{}: Quillmere did not start `{}` and won't; it is safe to send again", message, method);
  }
  return state == "may-have-run" ? fmt::format("{}: {}", message, outcome_unknown(method)) : message;
}

Result<Json> result_of_reply(std::string_view text, std::string_view method) {
  auto reply = json::parse(trim(text));
  if (!reply) return fail(fmt::format("bad reply from Quillmere: {}", reply.error().text()));
  if (param_flag(*reply, "ok") != true) return fail(failure_message(*reply, method));
  return std::move((*reply)["result"]);
}

class RemoteSession final : public McpBackend {
 public:
  RemoteSession(std::string address, RootFolder root, std::string folder, Connection connection)
      : address_(std::move(address)),
        root_(std::move(root)),
        folder_(std::move(folder)),
        connection_(std::move(connection)) {}

  Result<Json> call(std::string_view method, const Json& params) override {
    if (method == "tool.pointer") return send_pointer(params);
    if (method == "tool.key") QM_TRY(key_name(params));
    if (folder_.empty() || std::ranges::count(kFileMethods, method) == 0) return request(method, params);
    // The window resolves a relative path in its own working folder, which need not be the agent's.
    return request(method, QM_TRY(anchor_param_paths(folder_, params)));
  }

  bool has_window() const override { return true; }
  std::string describe() const override { return fmt::format("connected to Quillmere at {}", address_); }
  const RootFolder& root() const override { return root_; }

 private:
  /// Read as a session without a window reads it, then sent in the window's words: a window knows no "click" and
  /// takes one event at a time, its buttons in lower case and its positions below a million.
  Result<Json> send_pointer(Json params) {
    for (const std::string_view axis : {"x", "y"}) {
      const double at = QM_TRY(pointer_coordinate(params, axis));
      params[std::string(axis)] = std::clamp(at, -kWindowFarthest, kWindowFarthest);
    }
    const auto phases = QM_TRY(pointer_phases(param_text(params, "kind").value_or(kClick)));
    params["button"] = word_of(QM_TRY(pointer_button(params)));
    Json last;
    for (const PointerKind phase : phases) {
      params["kind"] = word_of(phase);
      last = QM_TRY(request("tool.pointer", params));
    }
    return last;
  }

  Result<Json> request(std::string_view method, const Json& params) {
    const std::string line = json::compact({{"id", next_id_++}, {"method", method}, {"params", params}});
    const bool read_only = std::ranges::count(kReadOnlyMethods, method) > 0;
    const auto may_repeat = [&](const SendError& error) { return read_only || !error.lost; };

    auto reply = exchange(line);
    if (!reply && may_repeat(reply.error())) reply = exchange(line);
    if (reply) return result_of_reply(*reply, method);

    const std::string failure = fmt::format("Quillmere at {}: {}", address_, reply.error().message);
    if (may_repeat(reply.error())) return fail(failure);
    return fail(fmt::format("{}; the reply was lost, so {}", failure, outcome_unknown(method)));
  }

  /// Keeps the connection only if all went well and the window still holds it: a late reply must never be taken for
  /// that of the next request, nor a request sent where nobody reads it any more.
  Result<std::string, SendError> exchange(std::string_view line) {
    const auto unsent = [](std::string message) { return SendError{std::move(message)}; };
    const auto lost = [](std::string message) { return SendError{std::move(message), true}; };
    std::optional<Connection> connection = std::exchange(connection_, std::nullopt);
    if (!connection) connection = QM_TRY(map_error(Connection::open(address_), unsent));
    QM_TRY(map_error(connection->send_line(line), unsent));
    std::string reply = QM_TRY(map_error(connection->receive_line(), lost));
    if (!connection->closed()) connection_ = std::move(connection);
    return reply;
  }

  std::string address_;
  RootFolder root_;
  std::string folder_;  ///< The working folder that relative paths start in; empty when it could not be found.
  std::optional<Connection> connection_;
  std::uint64_t next_id_ = 1;
};

}  // namespace

Result<std::unique_ptr<McpBackend>> remote_connect(const std::string& address, RootFolder root) {
  Connection connection = QM_TRY(Connection::open(address));
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).string();
  return std::make_unique<RemoteSession>(address, std::move(root), std::move(folder), std::move(connection));
}

}  // namespace qm::mcp
