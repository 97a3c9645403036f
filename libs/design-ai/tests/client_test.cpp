/*
 * Runs `request_design_advice` against a local HTTPS server and checks both what was posted and
 * which reply or error came back. A case scripts the server's answer with `answer`, then calls
 * `ask`. The server keeps a log of requests and bodies, by which the tests also show that a
 * refused call sent nothing. The fixture makes the client accept the server's certificate through
 * an environment variable.
 */
#include "design-ai/client.h"

#include <optional>

#include <gtest/gtest.h>

#include "json/json.h"
#include "net/tests/fixtures/local_https_server.h"

namespace qm::design {
namespace {

constexpr std::string_view kPath = "/api/design/v1/advice";

// Tests build this more than once and compare the results, so it must give equal requests each
// time.
Request sample_request() {
  return build_design_request("en", {"cottage"}, Brief{.wishes = "a bench"},
                              SiteSummary{.plot = {{0, 0}, {10, 0}, {10, 10}}, .plot_m2 = 100});
}

class DesignClient : public testing::Test {
 protected:
  // Setting the path again replaces its route, which the loops over cases rely on.
  void answer(const nlohmann::json& route) { server.route(kPath, route); }
  void answer_json(long status, const Json& body) {
    answer({{"status", status}, {"type", "application/json"}, {"text", json::compact(body)}});
  }
  Result<AdviceReply, std::string> ask(const std::string& base, const Request& request = sample_request()) {
    return request_design_advice(base, "0.1.2", request);
  }

  LocalHttpsServer server;
  // Must stay below `server`: members are initialised in declared order, and this one asks the
  // server for its certificate file.
  ScopedVariable trust{"SSL_CERT_FILE", server.ca_file()};
};

TEST_F(DesignClient, PostsTheRequestAndReadsItsAdvice) {
  answer_json(200, {{"advice",
                     {{"summary", "Plant a hedge."},
                      {"styles", {{{"style", "cottage"}, {"tuning", {{"trees", {"acer-campestre", "tree-x"}}}}}}}}},
                    {"remaining", 12}});
  // The extra slashes must not reach the path; the request log below holds it with a single one.
  const auto reply = ask(server.https_base() + "//");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->advice.summary, "Plant a hedge.");
  EXPECT_EQ(reply->advice.styles.at(0).tuning.trees, std::vector<std::string>{"acer-campestre"});
  // An unknown plant is dropped from the advice and reported as a note; the reply as a whole still
  // succeeds.
  EXPECT_EQ(reply->notes, std::vector<std::string>{"trees: tree-x is not in the plant library"});
  EXPECT_EQ(reply->remaining, 12u);
  EXPECT_EQ(server.requests(), std::vector<std::string>{"https " + std::string(kPath)});

  const std::vector<std::string> bodies = server.posted_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  // The posted bytes are exactly those of `advice_request_body`, so sizes or checks made on that
  // text hold for what is sent.
  EXPECT_EQ(bodies[0], advice_request_body(sample_request()));
  const Json body = json::parse(bodies[0]).value();
  EXPECT_EQ(body.size(), 1u);
  EXPECT_EQ(read_design_request(body.at("request")), sample_request());
  EXPECT_TRUE(bodies[0].starts_with(R"({"request":{"brief":{"budget":"medium",)")) << bodies[0];
  EXPECT_NE(bodies[0].find(R"("site":{"back_sun_hours":0.0,"built_m2":0.0,)"), std::string::npos) << bodies[0];
}

TEST_F(DesignClient, RemainingCountsOnlyWhenItIsAWholeNumber) {
  // `3.0` and `1e2` are whole in value but written as floating-point numbers, so they don't count.
  // A bad count is left unset and does not fail the reply.
  for (const std::string_view remaining : {"3.0", "-1", "\"4\"", "1e2"}) {
    answer({{"text", R"({"advice":{},"remaining":)" + std::string(remaining) + "}"}});
    const auto reply = ask(server.https_base());
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_FALSE(reply->remaining) << remaining;
  }
}

TEST_F(DesignClient, AnswersThatAreNotAdviceBecomeTheirErrors) {
  std::string long_error;
  // One-byte and two-byte letters alternate, so a cut that counted bytes would end elsewhere than
  // one that counts characters.
  for (int i = 0; i < 1000; ++i) long_error += i % 2 ? "é" : "e";
  struct Case {
    nlohmann::json route;
    std::string error;
  };
  const std::string cut = long_error.substr(0, 450);  // 300 characters, half of them two bytes long
  // A string under `error` wins at any of these statuses, even beside `advice`. An `error` of
  // another type is ignored, which leaves the status as the message, or the lack of advice when
  // the status is a success.
  for (const auto& [route, error] : std::initializer_list<Case>{
           {{{"status", 429}, {"text", R"({"error":"slow down","remaining":0})"}}, "slow down"},
           {{{"status", 503}, {"type", "text/html"}, {"text", "<html>busy</html>"}}, "the AI designer answered 503"},
           {{{"status", 500}, {"text", R"({"error":7})"}}, "the AI designer answered 500"},
           {{{"text", R"({"error":"no quota","advice":{}})"}}, "no quota"},
           {{{"text", json::compact(Json{{"error", long_error}})}}, cut},
           {{{"text", "[]"}}, "the server's answer has no advice"},
           {{{"text", "null"}}, "the server's answer has no advice"},
           {{{"text", "<not json"}}, "the server's answer has no advice"},
           {{{"text", R"({"error":1,"remaining":3})"}}, "the server's answer has no advice"},
           {{{"status", 302}, {"do", "redirect"}, {"location", "{https}/elsewhere"}}, "the AI designer answered 302"},
       }) {
    answer(route);
    const auto reply = ask(server.https_base());
    ASSERT_FALSE(reply) << route.dump();
    EXPECT_EQ(reply.error(), error) << route.dump();
  }
  // One request for each of the ten cases: a failure is not retried and the redirect to
  // `/elsewhere` is not followed.
  EXPECT_EQ(server.requests().size(), 10u);
}

TEST_F(DesignClient, HostileAnswersFailWithTheirOwnText) {
  const std::string advice = R"({"advice":{"summary":"Plant a hedge."}})";
  // The size limit has to hold for a chunked body too, which announces no total in advance. A body
  // that breaks off halfway is an error of its own, even though the connection was made.
  const struct {
    nlohmann::json route;
    std::string error;  ///< The whole error, or its start where the text after it is the HTTP client's own.
    // When false, the error must start with `error` and have more text after it.
    bool whole;
  } cases[]{
      {{{"size", 300'000}}, "the answer is longer than 262144 bytes", true},
      {{{"size", 300'000}, {"do", "chunked"}}, "the answer is longer than 262144 bytes", true},
      {{{"do", "hang"}}, "the AI designer can't be reached: ", false},
      {{{"do", "garbage"}}, "the AI designer can't be reached: ", false},
      {{{"do", "half"}, {"text", advice}}, "transfer closed with ", false},
      {{{"status", 307}, {"do", "redirect"}, {"location", "{http}/api/design/v1/advice"}},
       "the AI designer answered 307",
       true},
  };
  for (const auto& [route, error, whole] : cases) {
    answer(route);
    // Only the hang waits out a short time: under load a handshake alone can take a second.
    std::optional<ScopedVariable> quick;
    // Routes without a `do` read as an empty string here. The optional lives for one pass of the
    // loop, so the short time does not reach the next case.
    if (route.value("do", "") == "hang") quick.emplace("QUILLMERE_HTTP_TIMEOUT", "1");
    const auto reply = ask(server.https_base());
    ASSERT_FALSE(reply) << route;
    if (whole) {
      EXPECT_EQ(reply.error(), error) << route;
    } else {
      EXPECT_TRUE(reply.error().starts_with(error) && reply.error().size() > error.size())
          << route << ": " << reply.error();
    }
  }
  // The redirect was not followed to plain http.
  for (const std::string& line : server.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
}

TEST_F(DesignClient, PlainHttpOnlyToThisMachineByName) {
  answer({{"text", R"({"advice":{}})"}});
  // Keeps the colon, as in `:8080`, so that it can be put straight after another host.
  const std::string port = server.http_base().substr(std::string_view("http://127.0.0.1").size());
  EXPECT_TRUE(ask(server.http_base() + "/"));
  EXPECT_TRUE(ask("http://localhost" + port));
  // Drops the two accepted requests, so that the last check counts the refused addresses alone.
  server.forget_requests();
  for (const std::string& refused :
       {"http://LOCALHOST" + port, "http://127.0.0.1.example.com" + port, "http://user@127.0.0.1" + port,
        "http://127.0.0.1" + port + "@localhost" + port, "http://localhost.example.com" + port}) {
    const auto reply = ask(refused);
    ASSERT_FALSE(reply) << refused;
    EXPECT_TRUE(reply.error().starts_with("the AI designer can't be reached: ")) << refused << ": " << reply.error();
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DesignClient, RefusedRequestsAndMissingAddressesSendNothing) {
  // The address would work, so the locale error and the empty log show that the request is
  // validated before anything is sent.
  Request bad = sample_request();
  bad.locale = "de";
  EXPECT_EQ(ask(server.https_base(), bad).error(), "locale: en, nl or fr");
  // The default address and a blank one both count as no address, and give the same error without
  // a connection.
  EXPECT_EQ(ask(std::string(kDefaultServiceAddress)).error(),
            "the AI designer can't be reached: no service address is set");
  EXPECT_EQ(ask("  ").error(), "the AI designer can't be reached: no service address is set");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::design
