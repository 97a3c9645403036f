/*
 * Finds addresses for a free-text query. `geocode_address` encodes the query, asks the services of
 * one region after another and hands each answer to its reader, which turns usable items into
 * `AddressHit`s with both WGS84 and national grid coordinates. It stops at the first region that
 * yields a hit, so the order of the regions decides the result; `guess_region_order` derives such
 * an order from the postcode's form. Readers skip items that lack a number they need, so one bad
 * item does not cost the rest.
 */
#include "geo/geocode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/number_text.h"
#include "base/text.h"
#include "geo/answer.h"
#include "json/member.h"

namespace qm::geo {
namespace {

constexpr std::size_t kMaxLabel = 200;
constexpr std::size_t kMaxItems = 10;

/// Adds `hit` unless its WGS84 position lies beyond the globe: such an item is dropped as one that lacks its numbers
/// is.
void add_hit(std::vector<AddressHit>& hits, AddressHit hit) {
  if (std::abs(hit.latitude) <= 90 && std::abs(hit.longitude) <= 180) hits.push_back(std::move(hit));
}

// A label that is missing or no text becomes empty; the hit itself is kept.
std::string label_of(const Json* value) { return std::string(first_chars(text(value).value_or(""), kMaxLabel)); }

/// The two numbers of a WKT point, "POINT(a b)".
std::optional<Vec2> wkt_point(std::string_view wkt) {
  // Seven is the length of "POINT()", so the `substr` below cannot wrap. "POINT(4.9 52.37)" has 16
  // characters and leaves the 9 of "4.9 52.37". Words after the second are ignored.
  if (wkt.size() < 7 || !wkt.starts_with("POINT(") || !wkt.ends_with(')')) return std::nullopt;
  const std::vector<std::string_view> words = split_words(wkt.substr(6, wkt.size() - 7));
  if (words.size() < 2) return std::nullopt;
  const auto a = parse_double(words[0]), b = parse_double(words[1]);
  if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) return std::nullopt;
  return Vec2{*a, *b};
}

/// The texts at `first` and `second` of `address`, trimmed, those that are not empty joined by a blank.
std::string joined(const Json* address, std::string_view first, std::string_view second) {
  std::string out;
  for (const std::string_view pointer : {first, second}) {
    const Json* value = address ? at_pointer(*address, pointer) : nullptr;
    const std::string part(trim(text(value).value_or("")));
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// A missing part leaves no stray blank: without a number the label reads "Rue Haute, 1000
// Bruxelles". The comma stays even when both halves are empty.
std::string brussels_label(const Json* address) {
  return joined(address, "/street/name", "/number") + ", " +
         joined(address, "/street/postCode", "/street/municipality");
}

bool is_four_digits(std::string_view word) {
  return word.size() == 4 && std::ranges::all_of(word, [](char c) { return is_ascii_digit(c); });
}

bool is_two_letters(std::string_view word) {
  return word.size() == 2 && std::ranges::all_of(word, [](char c) { return is_ascii_letter(c); });
}

// Accepts the postcode as two words, "1012 LG", or as one, "1012LG". Any two-letter word after
// four digits counts, whatever it means.
bool has_dutch_postcode(std::string_view query) {
  const std::vector<std::string_view> words = split_words(query);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i + 1 < words.size() && is_four_digits(words[i]) && is_two_letters(words[i + 1])) return true;
    if (words[i].size() == 6 && is_four_digits(words[i].substr(0, 4)) && is_two_letters(words[i].substr(4))) {
      return true;
    }
  }
  return false;
}

// Looks at whole runs of letters and digits, so five digits inside a longer number do not count:
// "75001 Paris" matches, "750012" does not. Four digits and a letter match only at the very end of
// the query: "1234A" does, "1234A Paris" does not.
bool has_french_postcode(std::string_view query) {
  const auto is_run_char = [](char c) { return is_ascii_letter(c) || is_ascii_digit(c); };
  std::size_t at = 0;
  while (at < query.size()) {
    if (!is_run_char(query[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < query.size() && is_run_char(query[end])) ++end;
    const std::string_view run = query.substr(at, end - at);
    if (run.size() == 5 && is_four_digits(run.substr(0, 4)) && (is_ascii_digit(run[4]) || end == query.size())) {
      return true;
    }
    at = end;
  }
  return false;
}

}  // namespace

// This and the other URL builders insert `query` as it is, so it must already be percent-encoded;
// a raw "&" would start a new parameter.
std::string flemish_geocode_url(std::string_view query, std::uint32_t rows) {
  return fmt::format("{}/geolocation/v4/Location?q={}&c={}", host_base(Host::Flanders), query, rows);
}

// Takes no number of rows; the reader and `geocode_address` cut the list instead.
std::string brussels_geocode_url(std::string_view query, int spatial_reference) {
  return fmt::format("{}/localization/Rest/Localize/getaddresses?address={}&language=fr&spatialReference={}",
                     host_base(Host::Brussels), query, spatial_reference);
}

std::string dutch_geocode_url(std::string_view query, std::uint32_t rows) {
  return fmt::format(
      "{}/bzk/locatieserver/search/v3_1/free?q={}&rows={}&fq=type:adres&fl=weergavenaam,centroide_ll,centroide_rd,type",
      host_base(Host::NlApi), query, rows);
}

std::string french_geocode_url(std::string_view query, std::uint32_t rows) {
  return fmt::format("{}/geocodage/search?q={}&limit={}&index=address", host_base(Host::Fr), query, rows);
}

std::vector<AddressHit> read_flemish_hits(const Json& answer) {
  std::vector<AddressHit> hits;
  const Json* items = array_member(answer, "LocationResult");
  if (!items) return hits;
  // The cap counts items looked at, not hits: if three of the first ten are unusable, seven remain
  // and the eleventh is not tried.
  for (std::size_t i = 0; i < std::min(items->size(), kMaxItems); ++i) {
    const Json* location = json::member((*items)[i], "Location");
    if (!location) continue;
    const auto lat = finite_number(json::member(*location, "Lat_WGS84")),
               lon = finite_number(json::member(*location, "Lon_WGS84"));
    const auto x = finite_number(json::member(*location, "X_Lambert72")),
               y = finite_number(json::member(*location, "Y_Lambert72"));
    if (!lat || !lon || !x || !y) continue;
    add_hit(hits, {label_of(json::member((*items)[i], "FormattedAddress")), *lat, *lon, *x, *y, Region::BeFlanders});
  }
  return hits;
}

std::vector<AddressHit> read_dutch_hits(const Json& answer) {
  std::vector<AddressHit> hits;
  const Json* items = at_pointer(answer, "/response/docs");
  if (!items || !items->is_array()) return hits;
  for (std::size_t i = 0; i < std::min(items->size(), kMaxItems); ++i) {
    const Json& item = (*items)[i];
    const auto ll = text(json::member(item, "centroide_ll")), rd = text(json::member(item, "centroide_rd"));
    // WKT puts x first, so the longitude is in `x` and the latitude in `y`; the hit below takes
    // them the other way round.
    const auto wgs84 = ll ? wkt_point(*ll) : std::nullopt, grid = rd ? wkt_point(*rd) : std::nullopt;
    if (!wgs84 || !grid) continue;
    add_hit(hits, {label_of(json::member(item, "weergavenaam")), wgs84->y, wgs84->x, grid->x, grid->y, Region::Nl});
  }
  return hits;
}

std::vector<AddressHit> read_french_hits(const Json& answer) {
  std::vector<AddressHit> hits;
  const Json* features = array_member(answer, "features");
  if (!features) return hits;
  std::size_t looked_at = 0;
  for (const Json& feature : *features) {
    const auto score = finite_number(at_pointer(feature, "/properties/score"));
    // Weak matches are passed over before the count, so they do not use up the ten. A missing
    // score counts as weak.
    if (!score || *score < 0.5) continue;
    if (looked_at++ == kMaxItems) break;
    const Json* properties = json::member(feature, "properties");
    const Json* coordinates = at_pointer(feature, "/geometry/coordinates");
    if (!properties || !properties->is_object() || !coordinates || !coordinates->is_array() ||
        coordinates->size() < 2) {
      continue;
    }
    // GeoJSON order: longitude, then latitude.
    const auto lon = finite_number(&(*coordinates)[0]), lat = finite_number(&(*coordinates)[1]);
    const auto x = finite_number(json::member(*properties, "x")), y = finite_number(json::member(*properties, "y"));
    if (!lon || !lat || !x || !y) continue;
    add_hit(hits, {label_of(json::member(*properties, "label")), *lat, *lon, *x, *y, Region::Fr});
  }
  return hits;
}

// Joins two answers to the same query, one in grid coordinates and one in WGS84, by the key
// `adNc`. Position in the list is not relied on. An item without a partner is dropped, so without
// a WGS84 list there are no hits.
std::vector<AddressHit> read_brussels_hits(const Json& grid_answer, const Json& wgs84_answer) {
  std::vector<AddressHit> hits;
  const Json* grid_items = array_member(grid_answer, "result");
  const Json* wgs84_items = array_member(wgs84_answer, "result");
  if (!grid_items) return hits;
  std::size_t looked_at = 0;
  for (const Json& item : *grid_items) {
    const auto score = finite_number(json::member(item, "score"));
    // This score is held against 80, where the French reader uses 0.5.
    if (!item.is_object() || !score || *score < 80) continue;
    if (looked_at++ == kMaxItems) break;
    const auto x = finite_number(at_pointer(item, "/point/x")), y = finite_number(at_pointer(item, "/point/y"));
    const auto key = text(json::member(item, "adNc"));
    const Json* address = json::member(item, "address");
    if (!x || !y || !key || !address || !address->is_object() || !wgs84_items) continue;
    // `key` holds a text here, so items without one never match. The first match is taken and its
    // own score is not looked at.
    const auto partner = std::ranges::find_if(
        *wgs84_items, [&](const Json& other) { return other.is_object() && text(json::member(other, "adNc")) == key; });
    if (partner == wgs84_items->end()) continue;
    const auto lon = finite_number(at_pointer(*partner, "/point/x")),
               lat = finite_number(at_pointer(*partner, "/point/y"));
    if (!lon || !lat) continue;
    // Brussels hits carry the Flemish region, which is also the one whose search asks for them.
    add_hit(hits,
            {std::string(first_chars(brussels_label(address), kMaxLabel)), *lat, *lon, *x, *y, Region::BeFlanders});
  }
  return hits;
}

Result<std::vector<AddressHit>, GeoError> geocode_address(std::string_view version, std::string_view query,
                                                          const std::vector<Region>& regions, std::uint32_t limit) {
  const std::string encoded = query_text(query);
  // Keeps the request between 1 and 10 rows. A limit of 0 still asks for one row, and the cut at
  // the end then empties the list.
  const std::uint32_t rows = std::clamp<std::uint32_t>(limit, 1, kMaxItems);
  std::vector<AddressHit> hits;
  std::optional<GeoError> last_error;
  // A failure is noted and the search goes on, so one service that is down does not hide the hits
  // of another. Only the latest error is kept.
  const auto ask = [&](const std::string& url) -> std::optional<Json> {
    auto answer = get_json(version, url);
    if (!answer) {
      last_error = std::move(answer).error();
      return std::nullopt;
    }
    return *std::move(answer);
  };
  const auto append = [&](std::vector<AddressHit> more) { hits.insert(hits.end(), more.begin(), more.end()); };
  for (const Region region : regions) {
    switch (region) {
      case Region::BeFlanders:
        if (auto answer = ask(flemish_geocode_url(encoded, rows))) append(read_flemish_hits(*answer));
        // Brussels is asked when the Flemish service failed or gave no usable hit. Its second
        // request is sent only if the first was answered, as the reader needs both.
        if (hits.empty()) {
          if (auto grid = ask(brussels_geocode_url(encoded, 31370))) {
            if (auto wgs84 = ask(brussels_geocode_url(encoded, 4326))) append(read_brussels_hits(*grid, *wgs84));
          }
        }
        break;
      case Region::Nl:
        if (auto answer = ask(dutch_geocode_url(encoded, rows))) append(read_dutch_hits(*answer));
        break;
      case Region::Fr:
        if (auto answer = ask(french_geocode_url(encoded, rows))) append(read_french_hits(*answer));
        break;
    }
    if (!hits.empty()) break;
  }
  if (hits.size() > limit) hits.resize(limit);
  // An error surfaces only when there is nothing to return. It is not cleared by a later empty
  // answer: if Flanders fails and the Netherlands finds nothing, the caller gets the error and not
  // an empty list.
  if (hits.empty() && last_error) return fail(*std::move(last_error));
  return hits;
}

// Every order holds all three regions, so a wrong guess costs extra requests but excludes no
// country. The Dutch form is tested first and wins if a query shows both. "9000 Gent" fits neither
// form and starts with Flanders.
std::vector<Region> guess_region_order(std::string_view query) {
  if (has_dutch_postcode(query)) return {Region::Nl, Region::BeFlanders, Region::Fr};
  if (has_french_postcode(query)) return {Region::Fr, Region::BeFlanders, Region::Nl};
  return {Region::BeFlanders, Region::Nl, Region::Fr};
}

}  // namespace qm::geo
