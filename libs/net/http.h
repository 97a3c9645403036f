#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

// The one HTTP client of the product: a blocking exchange on a connection of its own, https only unless a caller on
// this machine is let through in plain text.
namespace qm::net {

enum class Method { Get, Post };

struct Request {
  Method method = Method::Get;
  std::string url;
  std::string body;          ///< Sent with a POST.
  std::string content_type;  ///< Of the body; none is sent when empty.
};

struct Options {
  std::string user_agent;
  /// For the whole exchange, from resolving the name to the last byte of the answer; zero for no limit.
  std::chrono::milliseconds total_timeout = std::chrono::seconds(120);
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);
  /// From the start of the exchange to the end of the answer's head, redirects included; zero for no limit of its
  /// own.
  std::chrono::milliseconds head_timeout{0};
  /// The most bytes of an answer's body that are read; exactly this many are accepted.
  std::size_t max_body = 16 << 20;
  /// How many redirects are followed, to https addresses only; 0 hands a redirect back as the answer.
  int max_redirects = 0;
  /// Whether an answer status of 400 or above is a failure rather than an answer.
  bool fail_on_error_status = true;
  /// Lets plain http through to "127.0.0.1" or "localhost", and to no other host.
  bool allow_loopback_http = false;
  /// Takes the answer's body piece by piece as it arrives, in place of `Response::body`; returning false stops the
  /// exchange. Only the body of a successful answer is given, and of a longer body than `max_body` what fits.
  std::function<bool(ByteView)> on_body;
  /// Asked while the exchange waits or reads, about once a second even when nothing arrives; true stops it.
  std::function<bool()> cancelled;
};

/// How far an exchange came before it failed.
enum class Stage {
  Connecting,  ///< No answer came: the address, the name, the connection, TLS, sending, or the time ran out.
  Answer,      ///< An answer began but its body could not be read whole, or its status is a failure.
};

struct Error {
  Stage stage = Stage::Connecting;
  std::string text;
  bool operator==(const Error&) const = default;
};

struct Response {
  long status = 0;
  Bytes body;  ///< Empty when `Options::on_body` took it.
};

/// Sends `request` and reads its answer. Blocks for at most the total time-out. Any thread may call it.
///
/// `QUILLMERE_HTTP_TIMEOUT`, a number of seconds, lowers both time-outs to itself where they are longer, and
/// `SSL_CERT_FILE` names the certificates that are trusted in place of the system's.
Result<Response, Error> exchange(const Request& request, const Options& options);

/// Ends every exchange that runs now or starts later, with a failure, and waits for at most three seconds until
/// those running have let go of libcurl: the program does so as it closes, so that no worker is still in a transfer
/// while the program's statics, the TLS library's among them, go.
void abort_all_exchanges();

/// "Quillmere/" `version` " (" the system ", " the processor ")", as the product names itself to every service.
std::string product_user_agent(std::string_view version);

}  // namespace qm::net
