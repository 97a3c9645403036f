#include "ui/update/feed_fetch.h"

#include <chrono>

#include <fmt/format.h>
#include <sodium.h>

#include "base/text.h"
#include "base/version.h"
#include "ui/update/feed_signature.h"

namespace qm::ui::update {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMaxSignatureBytes = 4096;
constexpr int kMaxRedirects = 10;

UpdateSource& source_in_use() {
  static UpdateSource source{std::string(update_server()), std::string(update_key_text()),
                             std::string(download_page())};
  return source;
}

/// The key when it is 32 bytes that decode to a point of the curve. A point of small order still counts as a key,
/// which then verifies nothing.
std::optional<Bytes> built_in_key(std::string_view text) {
  auto key = decode_key_text(text);
  if (!key || key->size() != kKeyBytes || sodium_init() < 0) return std::nullopt;
  // Adding decodes both points and checks that they lie on the curve, and unlike libsodium's validity check it
  // takes points of small order.
  unsigned char sum[crypto_core_ed25519_BYTES];
  if (crypto_core_ed25519_add(sum, key->data(), key->data()) != 0) return std::nullopt;
  return key;
}

}  // namespace

const UpdateSource& update_source() { return source_in_use(); }

void set_update_source(UpdateSource source) { source_in_use() = std::move(source); }

net::Options update_http_agent(std::string_view version, bool unlimited) {
  net::Options options;
  options.user_agent = net::product_user_agent(version);
  options.connect_timeout = 15s;
  options.head_timeout = 30s;
  options.total_timeout = unlimited ? 0ms : 60s;
  options.max_redirects = kMaxRedirects;
  options.fail_on_error_status = true;
  return options;
}

Result<Bytes, std::string> http_get_body(const net::Options& agent, const std::string& address, std::size_t limit) {
  net::Options options = agent;
  // A body must be shorter than the limit; the client accepts one of exactly its own.
  options.max_body = limit - 1;
  auto answer = net::exchange({.url = address}, options);
  if (!answer) return fail(fmt::format("{}: {}", address, answer.error().text));
  return std::move(answer->body);
}

Result<Feed, UpdateError> fetch_release_feed(const std::string& address, std::string_view version,
                                             const std::optional<Bytes>& key, std::string_view built_in_key_text) {
  const net::Options agent = update_http_agent(version, false);
  const auto network = [](std::string text) { return UpdateError{UpdateError::Network{std::move(text)}}; };
  const Bytes body = QM_TRY(map_error(http_get_body(agent, address, kMaxFeedBytes), network));
  const Bytes signature = QM_TRY(map_error(http_get_body(agent, address + ".sig", kMaxSignatureBytes), network));
  const std::string_view signature_text = text_of(signature);
  if (!is_valid_utf8(signature_text)) return fail(UpdateError{UpdateError::BadFeed{FeedBadSignature{}}});
  const std::optional<Bytes> verifying_key = key ? key : built_in_key(built_in_key_text);
  return map_error(read_release_feed(text_of(body), signature_text, verifying_key),
                   [](FeedError error) { return UpdateError{UpdateError::BadFeed{std::move(error)}}; });
}

}  // namespace qm::ui::update
