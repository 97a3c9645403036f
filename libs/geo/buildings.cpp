/*
 * Asks a region's building services for the footprints in a box and turns their GeoJSON answers
 * into one common form. `fetch_buildings` goes through the addresses from `buildings_urls` in
 * order, hands each answer to `read_buildings` and leaves out buildings that an earlier answer
 * already had. The small helpers are not told which service answered: they recognise it by the
 * property names that are present.
 */
#include "geo/buildings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/check.h"
#include "base/number_text.h"
#include "base/text.h"
#include "geo/answer.h"
#include "geom/polygon.h"
#include "json/member.h"

namespace qm::geo {
namespace {

/// Whether the box reaches into the Brussels region, whose extent in the Belgian grid this is.
bool touches_brussels(const SiteBox& box) {
  // The comparisons are strict, so a box that merely shares an edge, such as one with `max_x` of
  // exactly 141092, does not count.
  return box.min_x < 158104 && box.max_x > 141092 && box.min_y < 178276 && box.max_y > 161364;
}

// `etat_de_l_objet` is read only when there is no `status`, and a feature with neither is kept.
// The words are matched anywhere in the lowered text, so any word added to the list must be in
// lower case. `properties` must not be null.
bool is_gone_or_planned(const Json* properties) {
  auto status = id_text(json::member(*properties, "status"));
  if (!status) status = id_text(json::member(*properties, "etat_de_l_objet"));
  if (!status) return false;
  const std::string lower = to_lower(*status);
  for (const std::string_view word :
       {"gesloopt", "vergunning", "niet gerealiseerd", "ten onrechte", "projet", "d\u00e9moli"}) {
    if (lower.contains(word)) return true;
  }
  return false;
}

// The order decides: a `hoofdgebouw` stays a main building whatever the other properties say.
BuildingKind kind_of(const Json* properties) {
  const std::string type = ascii_lower(id_text(json::member(*properties, "LBLTYPE")).value_or(""));
  if (type == "hoofdgebouw") return BuildingKind::MainBuilding;
  // The type is tested before the value is used as a condition, since the library throws when it
  // converts anything but a boolean to `bool`.
  if (const Json* light = json::member(*properties, "construction_legere"); light && light->is_boolean() && *light) {
    return BuildingKind::Annex;
  }
  if (type == "bijgebouw") return BuildingKind::Annex;
  if (id_text(json::member(*properties, "usage_1")) == "Annexe") return BuildingKind::Annex;
  return BuildingKind::Unclassified;
}

// A `bouwjaar` that is missing or not an integer falls through to the date, where "1987-05-01"
// gives 1987.
std::optional<std::int32_t> year_of(const Json* properties) {
  std::optional<std::int64_t> year;
  if (const Json* built = json::member(*properties, "bouwjaar"); built && built->is_number_integer()) {
    // An unsigned value above the signed range is held at `INT64_MAX`, so it does not wrap to a
    // negative number and is then dropped by the range check.
    year = built->is_number_unsigned()
               ? static_cast<std::int64_t>(std::min<std::uint64_t>(built->get<std::uint64_t>(), INT64_MAX))
               : built->get<std::int64_t>();
  } else if (const auto date = id_text(json::member(*properties, "date_d_apparition"))) {
    // The first four characters, which must end on a character boundary.
    if (date->size() >= 4 && (date->size() == 4 || (static_cast<unsigned char>((*date)[4]) & 0xC0) != 0x80)) {
      year = parse_i64(std::string_view(*date).substr(0, 4));
    }
  }
  // Years from 1000 to 2100 pass, both included, which also makes the narrowing cast below exact.
  if (!year || *year < 1000 || *year > 2100) return std::nullopt;
  return static_cast<std::int32_t>(*year);
}

// The Netherlands are what remains when no other mark is found, so a feature without properties is
// counted there too.
BuildingSource source_of(const Json* properties) {
  if (id_text(json::member(*properties, "OIDN")) || id_text(json::member(*properties, "LBLTYPE")))
    return BuildingSource::Flanders;
  if (id_text(json::member(*properties, "INSPIRE_ID")).value_or("").contains("databrussels")) {
    return BuildingSource::Brussels;
  }
  if (id_text(json::member(*properties, "cleabs"))) return BuildingSource::France;
  return BuildingSource::Netherlands;
}

// The first of the three properties that is present wins. After them comes the feature's own `id`,
// which counts only if it is a string. Without any of these the result is empty.
std::string id_of(const Json& feature, const Json* properties) {
  std::optional<std::string> id;
  for (const char* key : {"OIDN", "identificatie", "cleabs"}) {
    if (!id) id = id_text(json::member(*properties, key));
  }
  if (!id) id = text(json::member(feature, "id"));
  return std::string(first_chars(id.value_or(""), kMaxIdLength));
}

}  // namespace

std::vector<std::string> buildings_urls(Region region, const SiteBox& box) {
  const std::string corners = fmt::format("{},{},{},{}", coordinate_text(box.min_x), coordinate_text(box.min_y),
                                          coordinate_text(box.max_x), coordinate_text(box.max_y));
  switch (region) {
    case Region::BeFlanders: {
      std::vector<std::string> urls{
          fmt::format("{}/GRB/wfs?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=GRB:GBG&SRSNAME=EPSG:31370"
                      "&BBOX={},EPSG:31370&OUTPUTFORMAT=application/json&COUNT=2000",
                      host_base(Host::Flanders), corners)};
      // The second service is added after the first, and `fetch_buildings` prefers earlier
      // answers, so where both know a building the Flemish record is the one kept.
      if (touches_brussels(box)) {
        urls.push_back(fmt::format(
            "{}/geoserver/urbisvector/wfs?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature"
            "&TYPENAMES=urbisvector:Buildings&SRSNAME=EPSG:31370&BBOX={},EPSG:31370&OUTPUTFORMAT=application/json"
            "&COUNT=2000",
            host_base(Host::BrusselsVector), corners));
      }
      return urls;
    }
    case Region::Nl:
      return {fmt::format("{}/kadaster/bag/ogc/v2/collections/pand/items?bbox={}&bbox-crs={}&crs={}&f=json&limit=1000",
                          host_base(Host::NlApi), corners, kDutchCrsUri, kDutchCrsUri)};
    case Region::Fr:
      return {fmt::format(
          "{}/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=BDTOPO_V3:batiment&SRSNAME=EPSG:2154"
          "&BBOX={},EPSG:2154&OUTPUTFORMAT=application/json&COUNT=2000",
          host_base(Host::Fr), corners)};
  }
  // Reached only if `region` holds a value outside the cases above.
  QM_UNREACHABLE();
}

Result<std::vector<BuildingFootprint>, GeoError> fetch_buildings(std::string_view version, Region region,
                                                                 const SiteBox& box) {
  if (!site_box_ok(box)) return fail(GeoError{GeoError::Kind::BadRequest, "area"});
  std::vector<BuildingFootprint> collected;
  // A service that fails does not spoil the answer of another; its error is returned only if none
  // answered.
  std::optional<GeoError> last_error;
  bool answered = false;
  for (const std::string& url : buildings_urls(region, box)) {
    auto answer = get_json(version, url);
    if (!answer) {
      last_error = std::move(answer).error();
      continue;
    }
    answered = true;
    // Taken before this answer is added, so that its footprints are compared with those of earlier
    // answers and not with each other. Within one answer, overlapping outlines are all kept.
    const std::size_t earlier = collected.size();
    for (BuildingFootprint& footprint : read_buildings(*answer)) {
      const Vec2 centre = footprint_centroid(footprint);
      const bool known =
          std::any_of(collected.begin(), collected.begin() + static_cast<std::ptrdiff_t>(earlier),
                      [&](const BuildingFootprint& other) { return ring_contains(other.outline, centre); });
      if (!known) collected.push_back(std::move(footprint));
    }
    // Each answer is capped on its own, so two together could exceed the limit; the later ones are
    // cut off.
    if (collected.size() > kMaxBuildings) collected.resize(kMaxBuildings);
  }
  // The list has at least one address, and one that does not answer leaves an error, so
  // `last_error` is set here.
  if (!answered) return fail(*std::move(last_error));
  return collected;
}

std::vector<BuildingFootprint> read_buildings(const Json& answer) {
  std::vector<BuildingFootprint> footprints;
  const Json* features = array_member(answer, "features");
  if (!features) return footprints;
  // Stands in for missing properties, so that the helpers can dereference their argument without a
  // check.
  static const Json kNoProperties = Json::object();
  // Two limits are needed because a feature may give no footprint or, as a `MultiPolygon`,
  // several.
  for (std::size_t i = 0; i < std::min(features->size(), kMaxBuildings) && footprints.size() < kMaxBuildings; ++i) {
    const Json& feature = (*features)[i];
    const Json* found = json::member(feature, "properties");
    const Json* properties = found && found->is_object() ? found : &kNoProperties;
    if (is_gone_or_planned(properties)) continue;
    const Json* geometry = json::member(feature, "geometry");
    const Json* coordinates = geometry ? json::member(*geometry, "coordinates") : nullptr;
    const auto type = geometry ? text(json::member(*geometry, "type")) : std::nullopt;
    if (!coordinates || !type) continue;
    // A `Polygon` holds rings, a `MultiPolygon` holds such polygons; this list lets one loop
    // handle both. The pointers lead into `answer` and are used only while it exists.
    std::vector<const Json*> polygons;
    if (*type == "Polygon") {
      polygons.push_back(coordinates);
    } else if (*type == "MultiPolygon" && coordinates->is_array() && !coordinates->empty()) {
      for (const Json& polygon : *coordinates) polygons.push_back(&polygon);
    } else {
      continue;
    }
    BuildingFootprint attributes;
    attributes.kind = kind_of(properties);
    attributes.year = year_of(properties);
    attributes.source = source_of(properties);
    // A height outside 1 to 300 is left unset, but the building is kept.
    if (const auto height = finite_number(json::member(*properties, "hauteur"));
        height && *height >= 1 && *height <= 300) {
      attributes.height = height;
    }
    attributes.id = id_of(feature, properties);
    for (const Json* polygon : polygons) {
      if (footprints.size() == kMaxBuildings) break;
      if (!polygon->is_array() || polygon->empty()) continue;
      // The first ring is the outer one in GeoJSON; those after it are holes and are not read, so
      // a courtyard counts as part of the building.
      auto outline = read_ring((*polygon)[0]);
      if (!outline) continue;
      // Each polygon gets a copy of the attributes, so the parts of one feature share their id,
      // year and height.
      BuildingFootprint footprint = attributes;
      footprint.outline = *std::move(outline);
      footprints.push_back(std::move(footprint));
    }
  }
  return footprints;
}

// This is the mean of the corners, not the centre of the area: closely spaced corners pull it to
// their side, and for an L-shaped building it may lie outside the outline. `fetch_buildings` uses
// it to recognise buildings it already has.
Vec2 footprint_centroid(const BuildingFootprint& footprint) { return vertex_mean(footprint.outline); }

}  // namespace qm::geo
