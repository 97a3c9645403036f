/*
 * Opens a TCP connection to an address such as "host:port" and exchanges single lines of text over
 * it. `open` resolves the address and tries each result in turn until one connects; after that
 * `send_line` and `receive_line` share the one socket. Waits are bounded by time-outs on the
 * socket, so a silent peer ends in an error.
 */
#include "mcp/connection.h"

#include <cerrno>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "base/number_text.h"
#include "base/text.h"

namespace qm::mcp {
namespace {

constexpr timeval kConnectTimeout{.tv_sec = 0, .tv_usec = 800'000};
// Bounds a single wait for the socket, not the whole of a reply that keeps arriving.
constexpr timeval kSilenceTimeout{.tv_sec = 90};
constexpr std::size_t kMaxReplyBytes = std::size_t{256} << 20;

using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

Result<AddressList> resolve(std::string_view address) {
  // The last colon divides host and port, since an IPv6 host has colons of its own: "[::1]:80"
  // gives "[::1]", and then "::1" without its brackets.
  const std::size_t colon = address.rfind(':');
  if (colon == address.npos) return fail("invalid socket address");
  const auto port = parse_u64(address.substr(colon + 1));
  if (!port || !std::in_range<std::uint16_t>(*port)) return fail("invalid port value");
  std::string_view host = address.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);

  // The family is left open, so both IPv4 and IPv6 addresses can be found.
  const addrinfo hints{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(std::string(host).c_str(), std::to_string(*port).c_str(), &hints, &found)) {
    return fail(fmt::format("failed to lookup address information: {}", ::gai_strerror(error)));
  }
  return AddressList(found, ::freeaddrinfo);
}

// The system is told the size of `value`, so its type must be the one that the option expects: a
// timeval for time-outs, an int for TCP_NODELAY.
template <class Value>
void set_option(const FileDescriptor& socket, int level, int name, const Value& value) {
  ::setsockopt(socket.get(), level, name, &value, sizeof value);
}

Result<FileDescriptor> connect_to(const addrinfo& address) {
  FileDescriptor socket(::socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return fail(os_error_text(errno));
  // On Linux the time-out for sending also bounds `connect`.
  set_option(socket, SOL_SOCKET, SO_SNDTIMEO, kConnectTimeout);
  if (::connect(socket.get(), address.ai_addr, address.ai_addrlen) != 0) {
    return fail(errno == EINPROGRESS ? "connection timed out" : os_error_text(errno));
  }
  // Replaces the short limit that was meant for `connect` alone.
  set_option(socket, SOL_SOCKET, SO_SNDTIMEO, kSilenceTimeout);
  set_option(socket, SOL_SOCKET, SO_RCVTIMEO, kSilenceTimeout);
  // Sends short lines at once instead of holding them back to be joined with later ones.
  set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1);
  return socket;
}

}  // namespace

// `lines_` reads from the descriptor that `socket_` owns, so `socket_` must be initialized first.
Connection::Connection(FileDescriptor socket) : socket_(std::move(socket)), lines_(socket_.get(), kMaxReplyBytes) {}

Result<Connection> Connection::open(const std::string& address) {
  const AddressList candidates = QM_TRY(resolve(address));
  // Stays only if the list is empty; otherwise the error of the last address tried is returned.
  std::string error = fmt::format("cannot resolve {}", address);
  for (const addrinfo* candidate = candidates.get(); candidate; candidate = candidate->ai_next) {
    auto socket = connect_to(*candidate);
    if (socket) return Connection(*std::move(socket));
    error = socket.error();
  }
  return fail(error);
}

Result<void> Connection::send_line(std::string_view line) {
  const std::string whole = fmt::format("{}\n", line);
  for (std::string_view rest = whole; !rest.empty();) {
    // May take only part of the bytes, hence the loop. With MSG_NOSIGNAL a closed connection gives
    // an error instead of a signal that ends the process.
    const ssize_t count = ::send(socket_.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (count < 0 && errno != EINTR) return fail(os_error_text(errno));
    if (count > 0) rest.remove_prefix(count);
  }
  return {};
}

Result<std::string> Connection::receive_line() {
  const auto line = lines_.next();
  if (!line) return fail(line.error() == LineReader::kTooLong ? "reply too large" : os_error_text(line.error()));
  // A line reader that succeeds without a line has reached the end of the stream.
  if (!*line) return fail("connection closed");
  return lossy_utf8(**line);
}

}  // namespace qm::mcp
