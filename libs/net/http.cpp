#include "net/http.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/number_text.h"

namespace qm::net {
namespace {

// libcurl's global state must be set up before a second thread exists; static initialisation comes before that.
const CURLcode kGlobalSetUp = curl_global_init(CURL_GLOBAL_DEFAULT);

/// The largest piece of a body that a reader of `Options::on_body` is handed, in bytes.
constexpr long kStreamPiece = 64 * 1024;

#if defined(__linux__)
constexpr std::string_view kSystem = "linux";
#else
#error "name this system in the user agent"
#endif
#if defined(__x86_64__)
constexpr std::string_view kProcessor = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kProcessor = "aarch64";
#else
#error "name this processor in the user agent"
#endif

std::atomic<bool> g_aborted{false};

constexpr std::string_view kAborted = "the program is closing";
/// How long the close waits for running exchanges to see the abort; libcurl looks at least once a second.
constexpr auto kAbortWait = std::chrono::seconds(3);

/// Counts the exchanges under way, so that the close can wait until none still uses libcurl or the TLS library,
/// whose state goes with the program's statics. Never destroyed: a worker may still leave an exchange during exit.
class RunningExchange {
 public:
  RunningExchange() {
    const std::scoped_lock lock(roster().mutex);
    ++roster().count;
  }
  RunningExchange(const RunningExchange&) = delete;
  RunningExchange& operator=(const RunningExchange&) = delete;
  ~RunningExchange() {
    const std::scoped_lock lock(roster().mutex);
    if (--roster().count == 0) roster().none_left.notify_all();
  }

  /// Waits until no exchange runs, for at most `limit`.
  static void wait_for_none(std::chrono::milliseconds limit) {
    std::unique_lock lock(roster().mutex);
    roster().none_left.wait_for(lock, limit, [] { return roster().count == 0; });
  }

 private:
  struct Roster {
    std::mutex mutex;
    std::condition_variable none_left;
    int count = 0;
  };
  static Roster& roster() {
    static Roster* const roster = new Roster;
    return *roster;
  }
};

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

/// What the callbacks learn while the answer comes in.
struct Transfer {
  const Options& options;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::milliseconds head_timeout{0};
  Bytes body;
  std::size_t received = 0;
  bool too_long = false;
  bool stopped_by_sink = false;
  bool head_late = false;
  bool cancelled = false;
  bool aborted = false;  ///< By the program closing.
  long status = 0;
  bool headers_ended = false;

  bool follows_redirects() const { return options.max_redirects > 0; }

  /// Whether the answer that ends the exchange had begun: its headers were read and it is no redirect being followed.
  bool answer_began() const {
    const bool followed = follows_redirects() && status >= 300 && status < 400 && status != 304;
    return headers_ended && status >= 200 && !followed;
  }
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* self) {
  Transfer& transfer = *static_cast<Transfer*>(self);
  const std::size_t length = size * count;
  // A reader is handed what fits under the cap, so that it can tell for itself what a longer body means.
  const std::size_t taken = std::min(length, transfer.options.max_body - transfer.received);
  transfer.received += taken;
  const bool success = transfer.status >= 200 && transfer.status < 300;
  if (!transfer.options.on_body) {
    if (taken == length) transfer.body.insert(transfer.body.end(), data, data + length);
  } else if (success && taken > 0 &&
             !transfer.options.on_body(ByteView(reinterpret_cast<const std::uint8_t*>(data), taken))) {
    transfer.stopped_by_sink = true;
    return 0;
  }
  if (taken < length) {
    transfer.too_long = true;
    return 0;  // Anything short of `length` makes libcurl stop.
  }
  return length;
}

/// Stops an exchange that the caller gave up, or whose head is late; libcurl asks even while nothing arrives.
int check_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Transfer& transfer = *static_cast<Transfer*>(self);
  if (g_aborted.load(std::memory_order_relaxed)) {
    transfer.aborted = true;
    return 1;
  }
  if (transfer.options.cancelled && transfer.options.cancelled()) {
    transfer.cancelled = true;
    return 1;
  }
  const bool waiting_for_head = !transfer.answer_began();
  if (waiting_for_head && transfer.head_timeout.count() > 0 &&
      std::chrono::steady_clock::now() - transfer.started > transfer.head_timeout) {
    transfer.head_late = true;
    return 1;
  }
  return 0;
}

std::size_t take_header(char* data, std::size_t size, std::size_t count, void* self) {
  Transfer& transfer = *static_cast<Transfer*>(self);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const std::size_t blank = line.find(' ');
    transfer.status = blank == line.npos ? 0 : parse_i64(line.substr(blank + 1, 3)).value_or(0);
    transfer.headers_ended = false;
  } else if (line == "\r\n" || line == "\n") {
    transfer.headers_ended = true;
  }
  return line.size();
}

/// Whether `url` is plain http to this machine, by the exact names that callers may use for it.
bool is_loopback_http(std::string_view url, CURLU* parsed) {
  if (!url.starts_with("http://")) return false;
  char* host = nullptr;
  if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  const std::string_view name(host);
  const bool loopback = name == "127.0.0.1" || name == "localhost";
  curl_free(host);
  return loopback;
}

/// The time-outs lowered, never raised, by `QUILLMERE_HTTP_TIMEOUT`; a time-out of zero, none, becomes that too.
std::chrono::milliseconds capped_by_environment(std::chrono::milliseconds timeout) {
  const char* text = std::getenv("QUILLMERE_HTTP_TIMEOUT");
  if (!text) return timeout;
  const std::optional<double> seconds = parse_double(text);
  if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return timeout;
  const std::chrono::milliseconds limit(static_cast<std::int64_t>(std::ceil(std::min(*seconds, 1e9) * 1000)));
  return timeout.count() == 0 ? limit : std::min(timeout, limit);
}

Error failure(Stage stage, std::string text) { return Error{stage, std::move(text)}; }

}  // namespace

void abort_all_exchanges() {
  g_aborted.store(true);
  RunningExchange::wait_for_none(kAbortWait);
}

std::string product_user_agent(std::string_view version) {
  return fmt::format("Quillmere/{} ({}; {})", version, kSystem, kProcessor);
}

Result<Response, Error> exchange(const Request& request, const Options& options) {
  if (kGlobalSetUp != CURLE_OK) return fail(failure(Stage::Connecting, curl_easy_strerror(kGlobalSetUp)));
  // Counted before the abort is looked at, and until libcurl's handles are gone.
  const RunningExchange running;
  if (g_aborted.load()) return fail(failure(Stage::Connecting, std::string(kAborted)));
  const Easy easy(curl_easy_init(), curl_easy_cleanup);
  const Url url(curl_url(), curl_url_cleanup);
  if (!easy || !url) return fail(failure(Stage::Connecting, "out of memory"));
  if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0); code != CURLUE_OK) {
    return fail(failure(Stage::Connecting, curl_url_strerror(code)));
  }
  const bool plain = options.allow_loopback_http && is_loopback_http(request.url, url.get());

  Transfer transfer{.options = options, .head_timeout = capped_by_environment(options.head_timeout)};
  char message[CURL_ERROR_SIZE] = {};
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(std::max(options.max_redirects, 0)));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(capped_by_environment(options.total_timeout).count()));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(capped_by_environment(options.connect_timeout).count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);
  // A declared length over the cap fails before the body, unless a reader is to see what fits.
  if (!options.on_body) curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, take_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  if (options.on_body) curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kStreamPiece);
  if (const char* certificates = std::getenv("SSL_CERT_FILE"); certificates && *certificates) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, certificates);
  }
  Headers headers(nullptr, curl_slist_free_all);
  if (request.method == Method::Post) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    if (!request.content_type.empty()) {
      headers.reset(curl_slist_append(nullptr, ("Content-Type: " + request.content_type).c_str()));
      if (!headers) return fail(failure(Stage::Connecting, "out of memory"));
      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    }
  }

  const CURLcode code = curl_easy_perform(handle);
  const Stage stage = transfer.answer_began() ? Stage::Answer : Stage::Connecting;
  if (transfer.too_long || code == CURLE_FILESIZE_EXCEEDED) {
    return fail(failure(Stage::Answer, fmt::format("the answer is longer than {} bytes", options.max_body)));
  }
  if (transfer.aborted) return fail(failure(stage, std::string(kAborted)));
  if (transfer.cancelled) return fail(failure(stage, "cancelled"));
  if (transfer.stopped_by_sink) return fail(failure(Stage::Answer, "the body's reader stopped"));
  if (transfer.head_late) {
    return fail(failure(stage, fmt::format("no answer within {} ms", transfer.head_timeout.count())));
  }
  if (code != CURLE_OK) return fail(failure(stage, *message ? message : curl_easy_strerror(code)));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (options.fail_on_error_status && status >= 400) {
    return fail(failure(Stage::Answer, fmt::format("the server answered with status {}", status)));
  }
  return Response{status, std::move(transfer.body)};
}

}  // namespace qm::net
