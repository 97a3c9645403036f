#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "json/fwd.h"

// What every request to the geodata services shares: the error, the answer caps, the hosts and the way URLs are
// written.
namespace qm::geo {

struct GeoError {
  enum class Kind {
    Network,     ///< The exchange failed; the text is the HTTP client's.
    Answer,      ///< The service answered with something that cannot be used.
    BadRequest,  ///< Refused before anything was sent.
  };
  Kind kind = Kind::Network;
  std::string text;

  /// "network: ", "unexpected answer: " or "bad request: ", then the text.
  std::string message() const;

  bool operator==(const GeoError&) const = default;
};

inline constexpr std::size_t kJsonAnswerCap = 16 << 20;
inline constexpr std::size_t kRasterAnswerCap = 64 << 20;

/// The OGC URI of the Dutch grid, as the OGC API services of the Netherlands take it.
inline constexpr std::string_view kDutchCrsUri = "http://www.opengis.net/def/crs/EPSG/0/28992";

/// The seven hosts that are asked. Each base address ("https://" and a host name) may be set by a variable.
enum class Host { Flanders, Brussels, BrusselsVector, BeCadastre, NlApi, NlServices, Fr };

/// The host's base address: its variable's value without trailing slashes, or the public default when that is unset
/// or blank.
std::string host_base(Host host);

/// A GET of `url` that reads at most `cap` bytes of the answer. `version` names the program in the user agent.
Result<Bytes, GeoError> http_get(std::string_view version, const std::string& url, std::size_t cap);

/// A GET of `url` whose answer, at most `kJsonAnswerCap` bytes, is parsed as JSON.
Result<Json, GeoError> get_json(std::string_view version, const std::string& url);

/// Each byte of `text` that is no ASCII letter, digit or one of "-._~" as "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view text);

/// Free text as it goes into a query: its first 200 characters, percent-encoded.
std::string query_text(std::string_view text);

/// A coordinate as it goes into a request: fixed, with two decimals.
std::string coordinate_text(double value);

}  // namespace qm::geo
