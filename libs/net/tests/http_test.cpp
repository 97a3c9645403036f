/*
 * Checks the HTTP client by running real exchanges against a server on this machine. A test
 * registers routes that say how the server answers, calls exchange, mostly through the fixture's
 * get, and looks at the body, the failure's stage and text, or the server's list of requests. An
 * empty list shows that a URL was refused before any request was made. The tests on time limits
 * compare the elapsed time with a loose bound, well above the limit under test.
 */
#include "net/http.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "net/tests/fixtures/local_https_server.h"

namespace qm::net {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The server comes before trust because its certificate file is needed to set the variable, and
// members are built in order of declaration. exchange reads SSL_CERT_FILE on each call, so the
// variable must last as long as the test.
class HttpTest : public testing::Test {
 protected:
  Result<Response, Error> get(const std::string& url, Options options = {}) {
    return exchange(Request{.url = url}, options);
  }

  LocalHttpsServer server;
  ScopedVariable trust{"SSL_CERT_FILE", server.ca_file()};
};

TEST(HttpDefaults, TimeOutsAndUserAgent) {
  const Options options;
  EXPECT_EQ(options.total_timeout, 120s);
  EXPECT_EQ(options.connect_timeout, 15s);
  EXPECT_EQ(options.max_redirects, 0);
  EXPECT_TRUE(options.fail_on_error_status);
  EXPECT_FALSE(options.allow_loopback_http);
  EXPECT_EQ(product_user_agent("0.1.2"), "Quillmere/0.1.2 (linux; x86_64)");
}

TEST_F(HttpTest, ReadsAnAnswerOverTls) {
  server.route("/hello?a=1", {{"text", "hi there"}, {"type", "text/plain"}});
  const auto answer = get(server.https_base() + "/hello?a=1");
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(text_of(answer->body), "hi there");
  EXPECT_EQ(server.requests(), std::vector<std::string>{"https /hello?a=1"});
}

TEST_F(HttpTest, PostsItsBodyAndCanHandBackAnyStatus) {
  server.route("/api", {{"status", 503}, {"text", "<html>busy</html>"}});
  Options options;
  options.fail_on_error_status = false;
  const auto answer = exchange(Request{.method = Method::Post,
                                       .url = server.https_base() + "/api",
                                       .body = "{}",
                                       .content_type = "application/json"},
                               options);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(answer->status, 503);
  EXPECT_EQ(text_of(answer->body), "<html>busy</html>");

  const auto refused = get(server.https_base() + "/api");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().stage, Stage::Answer);
  EXPECT_NE(refused.error().text.find("503"), std::string::npos);
}

TEST_F(HttpTest, BodyCapCountsWhatArrives) {
  Options options;
  options.max_body = 1000;
  server.route("/exact", {{"size", 1000}});
  // One byte over the cap. A declared length is refused by libcurl before the body; the chunked
  // answer has none, so take_body counts and stops it when a piece no longer fits. Both end in the
  // same error text.
  server.route("/announced", {{"size", 1001}});
  server.route("/chunked", {{"size", 1001}, {"do", "chunked"}});
  server.route("/chunked-exact", {{"size", 1000}, {"do", "chunked"}});
  EXPECT_EQ(get(server.https_base() + "/exact", options).value().body.size(), 1000u);
  EXPECT_EQ(get(server.https_base() + "/chunked-exact", options).value().body.size(), 1000u);
  for (const char* path : {"/announced", "/chunked"}) {
    const auto answer = get(server.https_base() + path, options);
    ASSERT_FALSE(answer) << path;
    EXPECT_EQ(answer.error(), (Error{Stage::Answer, "the answer is longer than 1000 bytes"})) << path;
  }
}

TEST_F(HttpTest, BrokenAnswersAreFailures) {
  server.route("/garbage", {{"do", "garbage"}});
  server.route("/half", {{"do", "half"}, {"size", 100000}});
  server.route("/missing", {{"status", 404}, {"text", "no"}});
  // The stage depends on whether a full head with a status of 200 or more came in. Garbage never
  // gets that far, a 404 does, and a certificate for the wrong name ends the exchange during the
  // TLS handshake.
  const struct {
    std::string url;
    Stage stage;
  } cases[]{
      {server.https_base() + "/garbage", Stage::Connecting},
      {server.https_base() + "/half", Stage::Answer},
      {server.https_base() + "/missing", Stage::Answer},
      {server.wrong_name_base() + "/missing", Stage::Connecting},
  };
  for (const auto& [url, stage] : cases) {
    const auto answer = get(url);
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error().stage, stage) << url << ": " << answer.error().text;
    EXPECT_FALSE(answer.error().text.empty());
  }
  // Nothing was asked past the certificate for another name.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(HttpTest, OnlyHttpsUnlessLoopbackIsLetThrough) {
  server.route("/plain", {{"text", "plain"}});
  // The colon stays in the text, so that the port can be put behind other host names.
  const std::string port = server.http_base().substr(server.http_base().rfind(':'));
  Options loopback;
  loopback.allow_loopback_http = true;
  EXPECT_FALSE(get(server.http_base() + "/plain"));
  EXPECT_FALSE(get("ftp://127.0.0.1" + port + "/plain", loopback));
  EXPECT_FALSE(get("http://LOCALHOST" + port + "/plain", loopback));
  EXPECT_FALSE(get("http://127.0.0.1@other.example" + port + "/plain", loopback));
  EXPECT_FALSE(get("http://127.0.0.1.nip" + port + "/plain", loopback));
  EXPECT_TRUE(server.requests().empty());

  EXPECT_EQ(text_of(get("http://127.0.0.1" + port + "/plain", loopback).value().body), "plain");
  EXPECT_EQ(text_of(get("http://localhost" + port + "/plain", loopback).value().body), "plain");
  EXPECT_TRUE(get(server.https_base() + "/plain", loopback));
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(HttpTest, RedirectsOnlyToHttpsAndOnlyWhenAsked) {
  server.route("/final", {{"text", "here"}});
  server.route("/to-https", {{"do", "redirect"}, {"location", "{https}/final"}});
  server.route("/to-http", {{"do", "redirect"}, {"location", "{http}/final"}});
  Options follow;
  follow.max_redirects = 10;
  EXPECT_EQ(text_of(get(server.https_base() + "/to-https", follow).value().body), "here");
  // With max_redirects at 0 the 302 is itself the answer, and being below 400 it is no failure.
  EXPECT_EQ(get(server.https_base() + "/to-https").value().status, 302);

  follow.allow_loopback_http = true;
  // The loopback permission covers the first URL only; a redirect must lead to https. The 302 was
  // being followed, so it does not count as an answer and the stage stays Connecting.
  const auto refused = get(server.https_base() + "/to-http", follow);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().stage, Stage::Connecting);
  // The blank keeps https lines from matching.
  for (const std::string& line : server.requests()) EXPECT_FALSE(line.starts_with("http ")) << line;

  server.route("/loop", {{"do", "redirect"}, {"location", "{https}/loop"}});
  follow.max_redirects = 3;
  EXPECT_FALSE(get(server.https_base() + "/loop", follow));
}

TEST_F(HttpTest, HangsEndAtTheTimeOut) {
  server.route("/hang", {{"do", "hang"}});
  const auto within = [&](const std::string& url, Options options, std::chrono::seconds bound) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = get(url, options);
    EXPECT_FALSE(answer) << url;
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound) << url;
  };
  {
    // The variable lowers the defaults of two minutes...
    const ScopedVariable timeout("QUILLMERE_HTTP_TIMEOUT", "1");
    // The variable turns 120 s into min(120000, 1000) = 1000 ms, so ending within 20 s shows that
    // it was applied.
    within(server.https_base() + "/hang", {}, 20s);
    within(server.silent_base() + "/hang", {}, 20s);
  }
  // ...but never raises a shorter time-out.
  const ScopedVariable timeout("QUILLMERE_HTTP_TIMEOUT", "1000");
  Options brief;
  brief.total_timeout = 1s;
  within(server.https_base() + "/hang", brief, 20s);
}

TEST_F(HttpTest, ALateHeadEndsAnExchangeWithoutATotalLimit) {
  server.route("/hang", {{"do", "hang"}});
  Options options;
  // Zero turns the total limit off, which leaves check_progress to compare the time since the
  // start with head_timeout. The message names the limit, not the time that passed.
  options.total_timeout = 0s;
  options.head_timeout = 1s;
  const auto start = std::chrono::steady_clock::now();
  const auto answer = get(server.https_base() + "/hang", options);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text, "no answer within 1000 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST_F(HttpTest, ABodyCanStreamToItsReaderAndBeCancelled) {
  server.route("/big", {{"size", 1'000'000}, {"do", "chunked"}});
  Options options;
  std::size_t total = 0;
  std::size_t largest = 0;
  options.on_body = [&](ByteView piece) {
    total += piece.size();
    largest = std::max(largest, piece.size());
    return true;
  };
  const auto answer = get(server.https_base() + "/big", options);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_TRUE(answer->body.empty());
  EXPECT_EQ(total, 1'000'000u);
  EXPECT_LE(largest, 64u * 1024);

  // The body of a failure is not the answer's.
  server.route("/gone", {{"status", 404}, {"text", "not here"}});
  // The lambda still adds to total, so it must be zeroed; take_body gives the reader nothing for a
  // status outside 200 to 299.
  total = 0;
  EXPECT_FALSE(get(server.https_base() + "/gone", options));
  EXPECT_EQ(total, 0u);

  // A reader that stops, and a caller that cancels while the server has gone quiet half-way.
  options.on_body = [](ByteView) { return false; };
  EXPECT_EQ(get(server.https_base() + "/big", options).error().stage, Stage::Answer);
  server.route("/stall", {{"size", 1'000'000}, {"do", "stall"}});
  std::atomic<std::size_t> arrived = 0;
  options.on_body = [&](ByteView piece) {
    arrived += piece.size();
    return true;
  };
  // True from the first byte on, so the cancel falls in the middle of the body, when the server is
  // silent and only the progress check still runs.
  options.cancelled = [&] { return arrived > 0; };
  const auto start = std::chrono::steady_clock::now();
  const auto stopped = get(server.https_base() + "/stall", options);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text, "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// In a child process, since no exchange of the process can run after it.
TEST_F(HttpTest, AbortingEndsARunningExchangeAndAllLaterOnes) {
  server.route("/hang", {{"do", "hang"}});
  const std::string url = server.https_base() + "/hang";
  using Answer = std::optional<Result<Response, Error>>;
  // The child reports through its exit code: 0 only if the abort waited, the running exchange
  // failed with the closing text, all was quick and a later exchange failed too.
  EXPECT_EXIT(
      {
        // The abort returns only once the running exchange has let go of libcurl, or the program's exit would tear
        // the TLS library down under it. The exchange is held inside libcurl, in its progress check, while the abort
        // runs: the abort must not return before it is let go.
        std::atomic<bool> hold = false;
        std::atomic<bool> held = false;
        std::atomic<bool> let_go = false;
        Options options;
        options.cancelled = [&] {
          // Holds once: exchange(false) clears the flag, so later checks pass straight through.
          // check_progress looks at the abort flag before it asks this, so the held check goes on
          // after its release and a later one ends the exchange.
          if (hold.exchange(false)) {
            held = true;
            while (!let_go) std::this_thread::sleep_for(1ms);
          }
          // Never true, so that the failure cannot come from a cancel, which would carry another
          // text.
          return false;
        };
        Answer hanging;
        std::jthread worker([&] { hanging = get(url, options); });
        wait_until("the hanging request", [&] { return !server.requests().empty(); });
        hold = true;
        wait_until("the exchange to be held", [&] { return held.load(); });

        std::atomic<bool> aborting = false;
        std::atomic<bool> aborted = false;
        const auto start = std::chrono::steady_clock::now();
        std::jthread closer([&] {
          // Set before the call that blocks, so that the 200 ms in the main thread start about
          // when the abort does.
          aborting = true;
          abort_all_exchanges();
          aborted = true;
        });
        wait_until("the abort to begin", [&] { return aborting.load(); });
        std::this_thread::sleep_for(200ms);
        const bool waited = !aborted;
        let_go = true;
        closer.join();
        const bool quick = std::chrono::steady_clock::now() - start < 20s;
        worker.join();
        const auto later = get(url);
        const bool failed = !*hanging && hanging->error().text == "the program is closing";
        std::exit(waited && failed && quick && !later ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qm::net
