#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "net/http.h"
#include "ui/update/feed.h"

namespace qm::ui::update {

/// Where this program learns of its releases. A build names them; a test build may name others before any window.
struct UpdateSource {
  std::string server;    ///< The update server's https base address; empty when the program never updates.
  std::string key_text;  ///< The public key that signs the feed, in the key text form.
  std::string download_page;

  /// "/releases/latest.json" under the server.
  std::string feed_address() const { return server + "/releases/latest.json"; }
};
const UpdateSource& update_source();
void set_update_source(UpdateSource source);

/// The HTTP settings of the update checker: https only, redirects too, 15 s to connect, 30 s to the answer's head,
/// and 60 s in all unless `unlimited`.
net::Options update_http_agent(std::string_view version, bool unlimited);

/// The body of a GET, which must be shorter than `limit` bytes. The error is "address: reason".
Result<Bytes, std::string> http_get_body(const net::Options& agent, const std::string& address, std::size_t limit);

/// Fetches the feed and its signature, and reads the feed once the signature verifies with `key` or else the key of
/// `built_in_key_text`.
Result<Feed, UpdateError> fetch_release_feed(const std::string& address, std::string_view version,
                                             const std::optional<Bytes>& key = std::nullopt,
                                             std::string_view built_in_key_text = update_source().key_text);

}  // namespace qm::ui::update
