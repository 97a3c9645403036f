/*
 * Fetches a release feed and its signature from a test server and checks what comes back for good,
 * altered and broken answers. A test publishes both files, may replace the route of one, and then
 * fetches with the fixture's key. The error text shows how far the fetch got: a text with
 * "network:" names the address that failed, while a signature error means that both files arrived.
 * Tests that set the update source must clear it again, because it lives outside the fixture.
 */
#include "ui/update/feed_fetch.h"

#include <optional>

#include <gtest/gtest.h>
#include <sodium.h>

#include "base/base64.h"
#include "ui/tests/fixtures/release_server.h"
#include "ui/update/feed_signature.h"

namespace qm::ui::update {
namespace {

using nlohmann::json;

struct FeedFetch : ::testing::Test {
  // Declared before `key`, whose initial value is read from it; members are initialised in the
  // order of their declaration.
  ReleaseServer server;
  std::optional<Bytes> key = server.public_key();

  Result<Feed, UpdateError> fetch() { return fetch_release_feed(server.feed_address(), "0.1.2", key); }
  // Fetches anew on every call, so it reflects the routes as they stand at that moment. Success
  // gives "fetched", which lets a test compare one string for either outcome.
  std::string error_text() {
    const auto fetched = fetch();
    return fetched ? "fetched" : fetched.error().text();
  }
};

TEST_F(FeedFetch, ASignedFeedIsReadAndAssessed) {
  const Download package = server.package("quillmere-0.2.0-x86_64.AppImage", "new program");
  server.publish(ReleaseServer::feed("0.2.0", {package}));
  const auto feed = fetch();
  ASSERT_TRUE(feed) << feed.error().text();
  EXPECT_EQ(feed->downloads, std::vector{package});
  // The same feed gives two answers: 0.1.2 is older than the published 0.2.0, so an update is
  // available, while 0.2.0 equals it and is up to date.
  EXPECT_EQ(assess_release(*feed, "0.1.2"), (Assessment{Available{"0.1.2", "0.2.0"}}));
  EXPECT_EQ(assess_release(*feed, "0.2.0"), (Assessment{UpToDate{"0.2.0", "0.2.0"}}));
}

TEST_F(FeedFetch, TheSignatureDecidesBeforeAnyJsonIsRead) {
  const std::string body = ReleaseServer::feed("0.2.0", {}).dump();
  std::string changed = body;
  // Changes one byte and keeps the length, so only the signature can tell the bodies apart.
  changed.back() = ' ';
  std::string not_json = "{not json";
  const std::string signature = server.sign(body);
  // "{not json" must give the signature error and not a parse error, which shows that the check
  // comes first. The last two cases keep the right body and spoil the signature text, with stray
  // bytes in front or with characters outside Base64.
  for (const auto& [feed, sig] : std::vector<std::pair<std::string, std::string>>{
           {changed, signature}, {not_json, signature}, {body, "\xff\xfe" + signature}, {body, "!!!!"}}) {
    server.publish(feed, sig);
    EXPECT_EQ(error_text(), "the release feed's signature does not verify");
  }
  // Carriage returns, comments and Base64 over several lines are all one signature.
  std::string spread = server.sign(body);
  // Puts the break after 19 characters of the second line, in the middle of the Base64 text.
  spread.insert(spread.find('\n') + 20, "\r\n");
  spread = "\r\n# another comment\r\n" + spread;
  server.publish(body, spread);
  EXPECT_EQ(error_text(), "fetched");
}

TEST_F(FeedFetch, PointsOfSmallOrderVerifyNothing) {
  const std::string body = ReleaseServer::feed("0.2.0", {}).dump();
  // The identity and the point of order two: a signature with such an R, or such a key, would pass a lax check.
  Bytes identity(32, 0);
  // The encoding is little-endian, so the identity, with y = 1, is a one followed by 31 zero
  // bytes.
  identity[0] = 1;
  Bytes order_two(32, 0);
  order_two[0] = 0xec;
  std::fill(order_two.begin() + 1, order_two.end() - 1, 0xff);
  order_two[31] = 0x7f;
  for (const Bytes& point : {identity, order_two}) {
    Bytes signature(64, 0);
    // The point fills the first 32 bytes, which are R; the other 32, S, stay zero.
    std::copy(point.begin(), point.end(), signature.begin());
    server.publish(body, base64_encode(signature));
    // The same point also stands in as the key for the fetch below.
    key = point;
    EXPECT_EQ(error_text(), "the release feed's signature does not verify");
  }
}

TEST_F(FeedFetch, TransferFailuresNameTheAddress) {
  server.publish(ReleaseServer::feed("0.2.0", {}));
  // A redirect from https to plain http is refused, and the error names the address first asked
  // for, not the target.
  server.https.route("/releases/latest.json", {{"do", "redirect"}, {"location", "{http}/releases/latest.json"}});
  EXPECT_TRUE(error_text().starts_with("network: " + server.feed_address() + ": ")) << error_text();

  // The limit is exclusive: an answer of exactly `kMaxFeedBytes` already fails as a transfer.
  server.https.route("/releases/latest.json", {{"size", kMaxFeedBytes}});
  EXPECT_TRUE(error_text().starts_with("network: " + server.feed_address() + ": ")) << error_text();
  // One byte less is read, and then refused as a feed.
  server.https.route("/releases/latest.json", {{"size", kMaxFeedBytes - 1}});
  EXPECT_EQ(error_text(), "the release feed's signature does not verify");

  // A certificate for another name, and a server that never answers.
  for (const std::string& base : {server.https.wrong_name_base(), server.https.silent_base()}) {
    // Shortens the wait for the silent server, which would otherwise last until the usual time
    // limit.
    ScopedVariable brief("QUILLMERE_HTTP_TIMEOUT", "2");
    const auto fetched = fetch_release_feed(base + "/releases/latest.json", "0.1.2", key);
    ASSERT_FALSE(fetched);
    EXPECT_TRUE(fetched.error().text().starts_with("network: " + base + "/releases/latest.json: ")) << base;
  }

  // The feed route still gives its `kMaxFeedBytes - 1` bytes, so the fetch gets past it and asks
  // for the signature, whose own address then stands in the error.
  server.https.route("/releases/latest.json.sig", {{"size", 4096}});
  EXPECT_TRUE(error_text().starts_with("network: " + server.feed_address() + ".sig: ")) << error_text();
  server.https.route("/releases/latest.json.sig", {{"status", 404}, {"text", "gone"}});
  EXPECT_TRUE(error_text().starts_with("network: " + server.feed_address() + ".sig: ")) << error_text();
}

TEST_F(FeedFetch, HostileAnswersToEitherFileFailWithTheirOwnText) {
  // An empty `error` is found in any text, so for those cases the test relies on something
  // following the address. The long answer comes twice because a chunked one declares no length
  // beforehand, and its limit can only be applied while reading.
  const struct {
    nlohmann::json route;
    std::string error;  ///< What the text holds after the address.
  } cases[]{
      {{{"do", "hang"}}, ""},
      {{{"do", "garbage"}}, ""},
      {{{"do", "half"}, {"size", 4000}}, "transfer closed with "},
      {{{"do", "redirect"}, {"location", "{http}/releases/latest.json"}}, "http"},
      {{{"size", 300'000}}, "the answer is longer than "},
      {{{"size", 300'000}, {"do", "chunked"}}, "the answer is longer than "},
  };
  const std::string body = ReleaseServer::feed("0.2.0", {}).dump();
  for (const std::string file : {"latest.json", "latest.json.sig"}) {
    for (const auto& [route, error] : cases) {
      // Publishing first restores both files, so that only the route replaced next is faulty and
      // the error can be tied to it.
      server.publish(body);
      server.https.route("/releases/" + file, route);
      // Filled only for the answer that hangs, and kept to the end of the pass so that it covers
      // the fetch.
      std::optional<ScopedVariable> quick;
      if (route.value("do", "") == "hang") quick.emplace("QUILLMERE_HTTP_TIMEOUT", "2");
      const std::string text = error_text();
      const std::string start = "network: " + server.base() + "/releases/" + file + ": ";
      EXPECT_TRUE(text.starts_with(start) && text.size() > start.size()) << route << ": " << text;
      // The search starts behind the address; otherwise "http" would be found in the address
      // itself.
      EXPECT_NE(text.find(error, start.size()), std::string::npos) << route << ": " << text;
    }
  }
  // Covers the redirect cases too: the plain http target must never have been asked, not merely
  // have its answer refused.
  for (const std::string& line : server.https.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
}

TEST_F(FeedFetch, ARedirectToHttpsIsFollowed) {
  server.publish(ReleaseServer::feed("0.2.0", {}));
  server.https.route("/old.json", {{"do", "redirect"}, {"location", "{https}/releases/latest.json"}});
  // The signature's address is the feed's with ".sig" added before any redirect, so the old
  // location needs a route for each file.
  server.https.route("/old.json.sig", {{"do", "redirect"}, {"location", "{https}/releases/latest.json.sig"}});
  EXPECT_TRUE(fetch_release_feed(server.base() + "/old.json", "0.1.2", key));
}

TEST_F(FeedFetch, ABuildWithoutAKeyFetchesBothFilesFirst) {
  server.publish(ReleaseServer::feed("0.2.0", {}));
  // A key text with nothing but comments counts as no key. With `key` reset as well, the fetch has
  // none to use.
  set_update_source({.server = server.base(), .key_text = "# no key in this build\n# none\n"});
  key.reset();
  EXPECT_EQ(error_text(), "this build has no update key");
  // The missing key is reported only after both files were asked for, the feed first.
  EXPECT_EQ(server.https.requests(),
            (std::vector<std::string>{"https /releases/latest.json", "https /releases/latest.json.sig"}));

  // The built-in key in its text form verifies, and a point of small order is a key that verifies nothing.
  set_update_source({.server = server.base(), .key_text = server.key_text()});
  EXPECT_EQ(error_text(), "fetched");
  Bytes identity(32, 0);
  identity[0] = 1;
  set_update_source({.server = server.base(), .key_text = "# small\n" + base64_encode(identity) + "\n"});
  EXPECT_EQ(error_text(), "the release feed's signature does not verify");
  // The source would otherwise carry over into later tests of the same process.
  set_update_source({});
}

TEST(UpdateAgent, LimitsAndUserAgent) {
  // The second argument changes the total time: false gives the feed's 60 seconds, true gives a
  // count of zero.
  const net::Options feed = update_http_agent("0.1.2", false);
  EXPECT_EQ(feed.user_agent, "Quillmere/0.1.2 (linux; x86_64)");
  EXPECT_EQ(feed.connect_timeout, std::chrono::seconds(15));
  EXPECT_EQ(feed.head_timeout, std::chrono::seconds(30));
  EXPECT_EQ(feed.total_timeout, std::chrono::seconds(60));
  EXPECT_GT(feed.max_redirects, 0);
  EXPECT_FALSE(feed.allow_loopback_http);
  EXPECT_EQ(update_http_agent("0.1.2", true).total_timeout.count(), 0);
}

}  // namespace
}  // namespace qm::ui::update
