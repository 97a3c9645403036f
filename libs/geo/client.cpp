/*
 * Resolves the services' base addresses and sends the GET requests, turning failures into
 * `GeoError`. `get_json` builds on `http_get`, so its caller sees a failed exchange as `Network`
 * and a body that does not parse as `Answer`. The text helpers at the end prepare values for the
 * URLs that callers assemble.
 */
#include "geo/client.h"

#include <cstdlib>

#include "base/check.h"
#include "base/number_text.h"
#include "base/text.h"
#include "json/json.h"
#include "net/http.h"

namespace qm::geo {
namespace {

struct HostSetting {
  std::string_view variable;
  std::string_view default_base;
};

// No default case, so that a compiler can warn when a new host lacks its entry.
constexpr HostSetting setting(Host host) {
  switch (host) {
    case Host::Flanders: return {"QUILLMERE_GEO_FLANDERS", "https://geo.api.vlaanderen.be"};
    case Host::Brussels: return {"QUILLMERE_GEO_BRUSSELS", "https://geoservices.irisnet.be"};
    case Host::BrusselsVector: return {"QUILLMERE_GEO_BRUSSELS_VECTOR", "https://geoservices-vector.irisnet.be"};
    case Host::BeCadastre: return {"QUILLMERE_GEO_BE_CADASTRE", "https://ccff02.minfin.fgov.be"};
    case Host::NlApi: return {"QUILLMERE_GEO_NL_API", "https://api.pdok.nl"};
    case Host::NlServices: return {"QUILLMERE_GEO_NL_SERVICES", "https://service.pdok.nl"};
    case Host::Fr: return {"QUILLMERE_GEO_FR", "https://data.geopf.fr"};
  }
  QM_UNREACHABLE();
}

/// The most redirects that one request follows, to https addresses only.
constexpr int kMaxRedirects = 10;

}  // namespace

std::string GeoError::message() const {
  switch (kind) {
    case Kind::Network: return "network: " + text;
    case Kind::Answer: return "unexpected answer: " + text;
    case Kind::BadRequest: return "bad request: " + text;
  }
  QM_UNREACHABLE();
}

std::string host_base(Host host) {
  const HostSetting chosen = setting(host);
  std::string_view base;
  if (const char* value = std::getenv(std::string(chosen.variable).c_str())) base = trim(value);
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base.empty() ? chosen.default_base : base);
}

Result<Bytes, GeoError> http_get(std::string_view version, const std::string& url, std::size_t cap) {
  net::Options options;
  options.user_agent = net::product_user_agent(version);
  options.max_body = cap;
  options.max_redirects = kMaxRedirects;
  auto answer = net::exchange(net::Request{.url = url}, options);
  if (!answer) return fail(GeoError{GeoError::Kind::Network, std::move(answer).error().text});
  return std::move(answer->body);
}

Result<Json, GeoError> get_json(std::string_view version, const std::string& url) {
  const Bytes body = QM_TRY(http_get(version, url, kJsonAnswerCap));
  auto value = json::parse(text_of(body));
  if (!value) return fail(GeoError{GeoError::Kind::Answer, value.error().text()});
  return *std::move(value);
}

std::string percent_encode(std::string_view text) { return percent_escaped(text, "-._~"); }

// Cuts before encoding, so no escape is split. The result can be far longer than 200: an "é" in
// UTF-8 becomes "%C3%A9".
std::string query_text(std::string_view text) { return percent_encode(first_chars(text, 200)); }

std::string coordinate_text(double value) { return fixed_text(value, 2); }

}  // namespace qm::geo
