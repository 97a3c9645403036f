#include "ui/shell/control/server.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "base/file.h"
#include "base/freed_memory.h"
#include "base/line_reader.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "ui/app/panic_hook.h"
#include "ui/app/params.h"

namespace qm::ui {

struct ControlServer::Shared {
  FileDescriptor listener;
  std::function<void()> wake;
  std::atomic<int> connections = 0;

  std::mutex lock;
  std::condition_variable reply_left;
  std::condition_variable request_came;
  std::vector<std::shared_ptr<ControlRequest>> queue;
  /// The requests whose connections wait for their replies.
  std::vector<std::shared_ptr<ControlRequest>> awaited;
  /// Of the connections being served, which the server hangs up on as it closes.
  std::vector<int> sockets;
  std::atomic<bool> stopped = false;
};

namespace {

using namespace std::chrono_literals;
using Shared = ControlServer::Shared;

constexpr int kMaxConnections = 16;
constexpr std::size_t kMaxLineBytes = 256 << 20;
constexpr auto kReplyLimit = 60s;
constexpr auto kFarewellLimit = 1s;
constexpr auto kAcceptRetryPause = 10ms;

Json error_reply(std::string_view message) { return {{"ok", false}, {"error", message}}; }

Json timeout_reply(std::string_view state) {
  Json reply = error_reply("timeout");
  reply["state"] = state;
  return reply;
}

bool send_reply(int socket, const Json& reply) {
  return write_all(socket, bytes_of(json::compact(reply) + "\n")).has_value();
}

/// Any web page can make a browser post to this port, with a body of the page's choosing.
bool is_http_request_line(std::string_view line) {
  const std::vector<std::string_view> words = split_words(line);
  return words.size() == 3 && is_ascii_letter(words[0].front()) && words[2].starts_with("HTTP/");
}

/// Has the window run one request, and writes its reply. False ends the connection.
bool serve_request(Shared& server, int socket, const Json& message) {
  const Json* params = find_param(message, "params");
  const auto request =
      std::make_shared<ControlRequest>(param_text(message, "method").value_or(""), params ? *params : Json::object());
  {
    const std::lock_guard lock(server.lock);
    if (server.stopped) return false;
    server.queue.push_back(request);
    server.awaited.push_back(request);
  }
  server.request_came.notify_one();
  const ScopeExit settle([&] {
    const std::lock_guard lock(server.lock);
    std::erase(server.awaited, request);
    server.reply_left.notify_all();
  });
  server.wake();

  std::optional<Json> reply = request->await_reply(kReplyLimit);
  if (!reply) return false;  // The window closed without an answer.
  const Json* id = find_param(message, "id");
  (*reply)["id"] = id ? *id : Json();
  const bool sent = send_reply(socket, *reply);
  // The connection lasts as long as its client, and its replies carry the document's pictures and texts.
  leave_thread_heap();
  return sent;
}

bool serve_line(Shared& server, int socket, std::string_view line) {
  if (line.empty()) return true;
  const auto message = json::parse(line);
  if (!message) return send_reply(socket, error_reply("bad JSON: " + message.error().text()));
  return serve_request(server, socket, *message);
}

void serve_connection(Shared& server, int socket) {
  const int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  LineReader reader(socket, kMaxLineBytes);
  for (bool first = true;; first = false) {
    const auto line = reader.next();
    if (!line) {
      const std::string too_long =
          fmt::format("request line longer than {} bytes; closing the connection", kMaxLineBytes);
      send_reply(socket, error_reply(line.error() == LineReader::kTooLong ? too_long : os_error_text(line.error())));
      return;
    }
    if (!*line || !is_valid_utf8(**line) || (first && is_http_request_line(**line))) return;
    if (!serve_line(server, socket, trim(**line))) return;
  }
}

/// An accepted socket, counted for as long as it is open, and known to the server until it closes unless the server
/// had stopped.
struct Connection {
  Connection(std::shared_ptr<Shared> owner, FileDescriptor accepted)
      : server(std::move(owner)),
        socket(std::move(accepted)),
        is_within_limit(++server->connections <= kMaxConnections),
        is_known(know(*server, socket.get())) {}
  ~Connection() {
    if (is_known) {
      const std::lock_guard lock(server->lock);
      std::erase(server->sockets, socket.get());
    }
    --server->connections;
  }

  static bool know(Shared& server, int socket) {
    const std::lock_guard lock(server.lock);
    if (server.stopped) return false;
    server.sockets.push_back(socket);
    return true;
  }

  const std::shared_ptr<Shared> server;
  const FileDescriptor socket;
  const bool is_within_limit;
  const bool is_known;
};

void admit(const std::shared_ptr<Connection>& connection) {
  if (!connection->is_known) return;
  if (!connection->is_within_limit) {
    send_reply(connection->socket.get(), error_reply("too many control connections"));
    return;
  }
  try {
    start_detached_worker({}, [connection] { serve_connection(*connection->server, connection->socket.get()); });
  } catch (const std::system_error&) {
    // There is no thread to be had, so this connection closes; the next may fare better.
  }
}

void accept_connections(const std::shared_ptr<Shared>& server) {
  // Writing to a client that has left must fail, not end the program. The connections' threads inherit this.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);

  while (!server->stopped) {
    if (FileDescriptor socket{::accept4(server->listener.get(), nullptr, nullptr, SOCK_CLOEXEC)}) {
      admit(std::make_shared<Connection>(server, std::move(socket)));
    } else {
      std::this_thread::sleep_for(kAcceptRetryPause);
    }
  }
}

}  // namespace

void ControlRequest::answer(const Result<Json>& outcome) {
  Json reply = outcome ? Json{{"ok", true}, {"result", *outcome}} : error_reply(outcome.error());
  {
    const std::lock_guard hold(lock_);
    if (reply_) return;
    reply_ = std::move(reply);
  }
  settled_.notify_all();
}

std::optional<Json> ControlRequest::await_reply(std::chrono::milliseconds limit) {
  std::unique_lock hold(lock_);
  if (!settled_.wait_for(hold, limit, [&] { return reply_ || closed_; })) {
    // An answer needs the lock, so none can come between the wait and this.
    return timeout_reply(claimed_.test_and_set() ? "may-have-run" : "not-run");
  }
  return reply_;
}

void ControlRequest::close() {
  {
    const std::lock_guard hold(lock_);
    closed_ = true;
  }
  settled_.notify_all();
}

Result<std::unique_ptr<ControlServer>> ControlServer::start(std::uint16_t port, std::function<void()> wake) {
  FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  auto* const any_address = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  const int on = 1;
  if (!listener || ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(listener.get(), any_address, size) != 0 || ::listen(listener.get(), SOMAXCONN) != 0 ||
      ::getsockname(listener.get(), any_address, &size) != 0) {
    return fail(os_error_text(errno));
  }

  const auto shared = std::make_shared<Shared>(std::move(listener), std::move(wake));
  start_detached_worker({}, [shared] { accept_connections(shared); });
  return std::unique_ptr<ControlServer>(new ControlServer(shared, ntohs(address.sin_port)));
}

ControlServer::~ControlServer() {
  std::unique_lock lock(shared_->lock);
  shared_->stopped = true;
  ::shutdown(shared_->listener.get(), SHUT_RDWR);
  // What the window has not taken it never will; only the replies to what it took are waited for.
  for (const auto& request : shared_->awaited) {
    if (request->give_up()) request->close();
  }
  shared_->reply_left.wait_for(lock, kFarewellLimit, [&] { return shared_->awaited.empty(); });
  for (const auto& request : shared_->awaited) request->close();
  // Their reads and writes end at once, and with them their threads.
  for (const int socket : shared_->sockets) ::shutdown(socket, SHUT_RDWR);
}

bool ControlServer::await_request(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(shared_->lock);
  return shared_->request_came.wait_until(lock, until, [&] { return !shared_->queue.empty(); });
}

std::vector<std::shared_ptr<ControlRequest>> ControlServer::take_requests() {
  const std::lock_guard lock(shared_->lock);
  return std::exchange(shared_->queue, {});
}

}  // namespace qm::ui
