#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/json.h"

// The transport of the control port: TCP on the loopback address, one JSON object to a line each way.
namespace qm::ui {

/// A request on its way from a connection's thread to the window and back. Either the window takes it or the
/// connection gives it up, never both.
class ControlRequest {
 public:
  ControlRequest(std::string method, Json params) : method(std::move(method)), params(std::move(params)) {}

  /// For the window. False when the request was given up, and must not run.
  bool take() { return !claimed_.test_and_set(); }
  /// For the window, once; a later answer is dropped.
  void answer(const Result<Json>& outcome);

  /// For the connection: the reply, which after `limit` is that of a timeout. None when the server closed first.
  std::optional<Json> await_reply(std::chrono::milliseconds limit);

  /// For the server as it closes: the request is given up unless the window has taken it, and false then.
  bool give_up() { return !claimed_.test_and_set(); }
  /// For the server as it closes: the connection waits no longer.
  void close();

  const std::string method;
  const Json params;

 private:
  std::atomic_flag claimed_;
  std::mutex lock_;
  std::condition_variable settled_;
  std::optional<Json> reply_;
  bool closed_ = false;
};

/// Listens on threads of its own, and queues the requests for the window.
class ControlServer {
 public:
  /// `wake` is called, from another thread, after each request is queued. With port 0 the system picks one.
  static Result<std::unique_ptr<ControlServer>> start(std::uint16_t port, std::function<void()> wake);

  /// Stops listening, gives the replies that are on their way a moment to leave, and hangs up on every connection, so
  /// that their threads end soon after.
  ~ControlServer();

  std::uint16_t port() const { return port_; }

  /// Those that have come since the last call, in order.
  std::vector<std::shared_ptr<ControlRequest>> take_requests();

  /// Waits until a request has come or the time is up, and tells which.
  bool await_request(std::chrono::steady_clock::time_point until);

  struct Shared;

 private:
  ControlServer(std::shared_ptr<Shared> shared, std::uint16_t port) : shared_(std::move(shared)), port_(port) {}

  std::shared_ptr<Shared> shared_;
  std::uint16_t port_;
};

}  // namespace qm::ui
