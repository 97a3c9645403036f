/*
 * Fetches the cadastral parcels around a site and answers questions about their outlines. One
 * request is made per box, and the GeoJSON features of its answer become parcels. A feature
 * without a usable outline is passed over, so an answer with nothing usable is an empty list and
 * not an error. Each parcel keeps one outer ring without its holes, and containment, area and the
 * common outline are worked out from that ring alone.
 */
#include "geo/parcels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/check.h"
#include "base/text.h"
#include "geo/answer.h"
#include "geom/polygon.h"
#include "json/member.h"

namespace qm::geo {
namespace {

constexpr std::size_t kMaxParcels = 500;

// Tries the single-property references first, then the Dutch municipality, section and number,
// which count only when all three are there: "ABC01", "F" and "123" give "ABC01 F 123". The
// feature's own id comes last, and failing that the id is empty.
std::string parcel_id(const Json& feature) {
  const Json* properties = json::member(feature, "properties");
  const auto id = [&]() -> std::optional<std::string> {
    if (properties) {
      for (const char* key : {"CAPAKEY", "nationalCadastralRef", "idu"}) {
        if (auto found = id_text(json::member(*properties, key))) return found;
      }
      const auto municipality = id_text(json::member(*properties, "akr_kadastrale_gemeente_code_waarde"));
      const auto section = id_text(json::member(*properties, "sectie"));
      const auto number = id_text(json::member(*properties, "perceelnummer"));
      if (municipality && section && number) return *municipality + " " + *section + " " + *number;
      if (auto found = id_text(json::member(*properties, "identificatie_lokaal_id"))) return found;
    }
    return text(json::member(feature, "id"));
  }();
  return std::string(first_chars(id.value_or(""), kMaxIdLength));
}

/// A millimetre key of a point: its coordinates times 1000, rounded and held to the 64-bit range.
std::pair<std::int64_t, std::int64_t> millimetres(Vec2 p) {
  const auto round = [](double v) -> std::int64_t {
    if (std::isnan(v)) return 0;
    const double r = std::round(v * 1000);
    // The limit is 2^63, one more than the largest 64-bit integer, so a value equal to it must be
    // held back too; casting it would be undefined.
    if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
  };
  return {round(p.x), round(p.y)};
}

}  // namespace

// Each request names the grid for the answer as well as for the box, so that outlines come back in
// the box's coordinates. No further page is fetched, so the Dutch limit of 200 bounds the result.
std::string parcels_url(Region region, const SiteBox& box) {
  const std::string x0 = coordinate_text(box.min_x), y0 = coordinate_text(box.min_y);
  const std::string x1 = coordinate_text(box.max_x), y1 = coordinate_text(box.max_y);
  switch (region) {
    case Region::BeFlanders:
      return fmt::format(
          "{}/geoservices/arcgis/rest/services/INSPIRE/CP/MapServer/1/query?geometry={},{},{},{}"
          "&geometryType=esriGeometryEnvelope&inSR=31370&outSR=31370&spatialRel=esriSpatialRelIntersects"
          "&outFields=nationalCadastralRef,label&f=geojson",
          host_base(Host::BeCadastre), x0, y0, x1, y1);
    case Region::Nl:
      return fmt::format(
          "{}/kadaster/brk-kadastrale-kaart/ogc/v1/collections/perceel/items?bbox={},{},{},{}&bbox-crs={}&crs={}"
          "&f=json&limit=200",
          host_base(Host::NlApi), x0, y0, x1, y1, kDutchCrsUri, kDutchCrsUri);
    case Region::Fr:
      return fmt::format(
          "{}/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature"
          "&TYPENAMES=CADASTRALPARCELS.PARCELLAIRE_EXPRESS:parcelle&SRSNAME=EPSG:2154&BBOX={},{},{},{},EPSG:2154"
          "&OUTPUTFORMAT=application/json&COUNT=500",
          host_base(Host::Fr), x0, y0, x1, y1);
  }
  QM_UNREACHABLE();
}

Result<std::vector<Parcel>, GeoError> fetch_parcels(std::string_view version, Region region, const SiteBox& box) {
  if (!site_box_ok(box)) return fail(GeoError{GeoError::Kind::BadRequest, "area"});
  const Json answer = QM_TRY(get_json(version, parcels_url(region, box)));
  return read_parcels(answer);
}

std::vector<Parcel> read_parcels(const Json& answer) {
  std::vector<Parcel> parcels;
  const Json* features = array_member(answer, "features");
  if (!features) return parcels;
  // The cap counts features looked at, so skipped ones use it up as well.
  for (std::size_t i = 0; i < std::min(features->size(), kMaxParcels); ++i) {
    const Json& feature = (*features)[i];
    const Json* geometry = json::member(feature, "geometry");
    const Json* coordinates = geometry ? json::member(*geometry, "coordinates") : nullptr;
    const auto type = geometry ? text(json::member(*geometry, "type")) : std::nullopt;
    if (!coordinates || !type || !coordinates->is_array() || coordinates->empty()) continue;
    const Json* ring = nullptr;
    if (*type == "Polygon") {
      // In GeoJSON the first ring is the exterior and later ones are holes. Of a MultiPolygon the
      // first polygon alone is kept.
      ring = &(*coordinates)[0];
    } else if (*type == "MultiPolygon") {
      const Json& first = (*coordinates)[0];
      if (!first.is_array() || first.empty()) continue;
      ring = &first[0];
    } else {
      continue;
    }
    auto outline = read_ring(*ring);
    if (!outline) continue;
    parcels.push_back({parcel_id(feature), *std::move(outline)});
  }
  return parcels;
}

bool parcel_contains(const Parcel& parcel, Vec2 point) { return ring_contains(parcel.outline, point); }

const Parcel* first_parcel_containing(std::span<const Parcel> parcels, Vec2 point) {
  // The result points into the caller's parcels and is valid only as long as they are.
  const auto holder =
      std::ranges::find_if(parcels, [&](const Parcel& parcel) { return parcel_contains(parcel, point); });
  return holder == parcels.end() ? nullptr : &*holder;
}

double parcel_area(const Parcel& parcel) {
  const std::vector<Vec2>& p = parcel.outline;
  if (p.size() < 3) return 0;
  double sum = 0;
  // Shoelace sum, with `j` one point behind `i` and starting at the last point to close the ring.
  // A 10 by 20 rectangle from the origin sums to 400, halved to 200; the absolute value makes the
  // ring's direction irrelevant.
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) sum += p[j].x * p[i].y - p[i].x * p[j].y;
  return std::abs(sum) / 2;
}

std::vector<std::pair<Vec2, Vec2>> outline_edges(const std::vector<Parcel>& parcels) {
  using Key = std::pair<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::int64_t>>;
  const auto key_of = [](Vec2 a, Vec2 b) {
    auto ka = millimetres(a), kb = millimetres(b);
    // The smaller end goes first, so an edge has the same key in whichever direction a parcel runs
    // along it. Two edges match only when both of their ends do.
    return ka < kb ? Key{ka, kb} : Key{kb, ka};
  };
  std::vector<std::pair<Vec2, Vec2>> edges;
  for (const Parcel& parcel : parcels) {
    for (std::size_t i = 0; i < parcel.outline.size(); ++i) {
      edges.emplace_back(parcel.outline[i], parcel.outline[(i + 1) % parcel.outline.size()]);
    }
  }
  std::map<Key, int> counts;
  for (const auto& [a, b] : edges) ++counts[key_of(a, b)];
  std::erase_if(edges, [&](const auto& edge) {
    const Key key = key_of(edge.first, edge.second);
    // Both copies of a shared edge go: two rectangles side by side have 8 edges and keep 6. Edges
    // whose ends round to the same millimetre are dropped too.
    return counts[key] != 1 || key.first == key.second;
  });
  return edges;
}

}  // namespace qm::geo
