/*
 * Posts a design request and turns what comes back into an `AdviceReply` or a single error text.
 * The request and the address are checked before the network is used; then the body is parsed and
 * the status decides how it is read. A body that isn't JSON becomes a null value and goes through
 * the same checks as a real answer, so there is no separate path for it.
 */
#include "design-ai/client.h"

#include <fmt/format.h>

#include "base/text.h"
#include "json/json.h"
#include "net/http.h"

namespace qm::design {
namespace {

constexpr std::size_t kMaxAnswerBytes = 256 << 10;
constexpr std::size_t kMaxErrorChars = 300;
constexpr std::string_view kAdvicePath = "/api/design/v1/advice";

/// "http://127.0.0.1" or "http://localhost", with a port or a path after it but no more of a host name and no user.
bool is_loopback_http(std::string_view address) {
  for (const std::string_view host : {std::string_view("http://127.0.0.1"), std::string_view("http://localhost")}) {
    if (!address.starts_with(host)) continue;
    const std::string_view rest = address.substr(host.size());
    // What follows the host decides: a name such as "localhost.example" goes on with a dot and is
    // refused.
    if (rest.empty() || rest.front() == '/') return true;
    if (rest.front() != ':') return false;
    const std::string_view authority = rest.substr(0, rest.find('/'));
    // With an "@" before the first slash, "localhost" would be a user name and the real host would
    // come after the sign.
    return authority.find('@') == std::string_view::npos;
  }
  return false;
}

std::string advice_address(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return fmt::format("{}{}", base, kAdvicePath);
}

// The pointer goes into `answer`, so it holds as long as that value lives unchanged. Null means no
// object, no "error" member or one that is no string.
const std::string* error_text(const Json& answer) {
  if (!answer.is_object()) return nullptr;
  const auto found = answer.find("error");
  return found != answer.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

std::optional<std::uint64_t> remaining_count(const Json& answer) {
  const auto found = answer.find("remaining");
  // A negative, fractional or quoted count is taken as not given.
  if (found == answer.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

Result<AdviceReply, std::string> read_advice_reply(const Json& answer, const Request& request) {
  if (!answer.is_object()) return fail(std::string("the server's answer has no advice"));
  // An error text wins over advice, even in an answer with status 200.
  if (const std::string* error = error_text(answer)) return fail(std::string(first_chars(*error, kMaxErrorChars)));
  const auto advice = answer.find("advice");
  if (advice == answer.end()) return fail(std::string("the server's answer has no advice"));
  // Advice of a wrong shape is no failure here: it gives an empty `Advice`, and the reply still
  // counts as a success.
  ReadAdvice read = read_design_advice(*advice, request.styles, request.brief);
  return AdviceReply{std::move(read.advice), std::move(read.notes), remaining_count(answer)};
}

}  // namespace

std::string advice_request_body(const Request& request) {
  // The inner braces are one pair of name and value, which nlohmann/json takes as an object, not
  // as an array.
  return json::compact(Json{{"request", request_to_value(request)}});
}

Result<AdviceReply, std::string> request_design_advice(std::string_view base_address, std::string_view version,
                                                       const Request& request) {
  // A value here is the message of a broken rule; an empty optional lets the request through.
  if (auto invalid = validate_design_request(request)) return fail(*std::move(invalid));
  if (trim(base_address).empty()) {
    return fail(std::string("the AI designer can't be reached: no service address is set"));
  }
  // Error statuses must not end the exchange as failures, because the body of such an answer may
  // hold the service's own error text, which is read below.
  const net::Options options{.user_agent = net::product_user_agent(version),
                             .total_timeout = std::chrono::seconds(150),
                             .connect_timeout = std::chrono::seconds(15),
                             .max_body = kMaxAnswerBytes,
                             .max_redirects = 0,
                             .fail_on_error_status = false,
                             .allow_loopback_http = is_loopback_http(base_address)};
  const net::Request post{.method = net::Method::Post,
                          .url = advice_address(base_address),
                          .body = advice_request_body(request),
                          .content_type = "application/json"};
  auto response = net::exchange(post, options);
  if (!response) {
    if (response.error().stage == net::Stage::Connecting) {
      return fail(fmt::format("the AI designer can't be reached: {}", response.error().text));
    }
    return fail(std::move(response).error().text);
  }
  // A view of the response's bytes, not a copy, so `response` has to outlive it.
  const std::string_view body(reinterpret_cast<const char*>(response->body.data()), response->body.size());
  const Json answer = json::parse(body).value_or(Json());
  if (response->status == 200) return read_advice_reply(answer, request);
  if (const std::string* error = error_text(answer)) return fail(std::string(first_chars(*error, kMaxErrorChars)));
  // Reached, for example, when a 502 comes with an HTML page: the body parses to null, no error
  // text is found and the number is what remains to report.
  return fail(fmt::format("the AI designer answered {}", response->status));
}

}  // namespace qm::design
