#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <regex>

#include <fmt/format.h>

#include "base/file.h"
#include "base/text.h"
#include "cli/cli_test.h"
#include "geo/tests/fixtures/geo_services.h"
#include "image/encode.h"
#include "io/native/model_file.h"
#include "model/components/definitions.h"
#include "model/core/attributes.h"
#include "model/core/tags.h"
#include "model/core/validate.h"
#include "model/topology/proximity.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::HasSubstr;

constexpr double kM = kInchesPerMeter;
constexpr double kSide = 60;
constexpr double kPi = std::numbers::pi;

/// The scene that every region's services show, in metres from the square's south-west corner: sloping, bumpy
/// ground; a gable house and a flat annex on the plot and a gable house beyond it; two cone trees; and the shadows
/// that all of them cast under a sun from 200°, 40° high.
double terrain(double u, double v) { return 30 + 0.05 * u + 0.03 * v + 0.4 * std::sin(u / 6) * std::cos(v / 8); }

struct Building {
  std::array<double, 4> box;  ///< min u, min v, max u, max v.
  double ridge;               ///< Metres above the lowest corner.
  double fall;                ///< Per metre from the ridge, across v (0: flat).
  bool ridge_along_u;
  double base() const {
    return std::min(
        {terrain(box[0], box[1]), terrain(box[2], box[1]), terrain(box[2], box[3]), terrain(box[0], box[3])});
  }
  bool holds(double u, double v) const { return u > box[0] && u < box[2] && v > box[1] && v < box[3]; }
  double roof(double u, double v) const {
    const double off = ridge_along_u ? std::abs(v - (box[1] + box[3]) / 2) : std::abs(u - (box[0] + box[2]) / 2);
    return base() + ridge - fall * off;
  }
};

const Building kHouse{{15, 20, 27, 30}, 8, 0.6, true};
const Building kAnnex{{36, 22, 42, 28}, 3, 0, true};
const Building kNeighbour{{45, 40, 55, 50}, 7, 0.5, false};
const Building kBuildings[]{kHouse, kAnnex, kNeighbour};

struct Cone {
  double u, v, height, fall;
};
const Cone kCones[]{{8.25, 45.25, 9, 1.6}, {50.25, 15.25, 12, 1.8}};

constexpr double kSunAzimuth = 200, kSunElevation = 40;

double surface(double u, double v) {
  for (const Building& b : kBuildings) {
    if (b.holds(u, v)) return b.roof(u, v);
  }
  double above = 0;
  for (const Cone& c : kCones) above = std::max(above, c.height - c.fall * std::hypot(u - c.u, v - c.v));
  return terrain(u, v) + above;
}

bool shadowed(double u, double v) {
  const double a = (kSunAzimuth - 180) * kPi / 180, ratio = 1 / std::tan(kSunElevation * kPi / 180);
  const double ground = terrain(u, v);
  for (double t = 0.05; t < 25; t += 0.05) {
    if (surface(u - std::sin(a) * t, v - std::cos(a) * t) - ground >= t / ratio) return true;
  }
  return false;
}

RgbaImage scene_photo() {
  constexpr std::uint32_t kPixels = 240;  // 60 m at 0.25 m.
  RgbaImage image{kPixels, kPixels, Bytes(4u * kPixels * kPixels)};
  for (std::uint32_t py = 0; py < kPixels; ++py) {
    for (std::uint32_t px = 0; px < kPixels; ++px) {
      const double u = (px + 0.5) * 0.25, v = kSide - (py + 0.5) * 0.25;
      std::array<std::uint8_t, 3> colour{190, 180, 170};
      if (std::ranges::any_of(kBuildings, [&](const Building& b) { return b.holds(u, v); })) {
        colour = {150, 70, 60};
      } else if (surface(u, v) - terrain(u, v) > 1) {
        colour = {70, 120, 60};
      } else if (shadowed(u, v)) {
        colour = {60, 60, 70};
      }
      std::copy(colour.begin(), colour.end(), image.at(px, py));
      image.at(px, py)[3] = 255;
    }
  }
  return image;
}

/// An ASCII grid of `cell` metres, its lower left corner at (x0, y0) and `cells` a side.
std::string ascii_grid(double x0, double y0, double cell, int cells, const std::function<double(double, double)>& h) {
  std::string text =
      fmt::format("ncols {}\nnrows {}\nxllcorner {}\nyllcorner {}\ncellsize {}\n", cells, cells, x0, y0, cell);
  for (int row = 0; row < cells; ++row) {
    for (int column = 0; column < cells; ++column) {
      const double x = x0 + (column + 0.5) * cell, y = y0 + (cells - row - 0.5) * cell;
      text += fmt::format("{:.4f}{}", h(x, y), column + 1 == cells ? "\n" : " ");
    }
  }
  return text;
}

Json ring(const std::vector<Vec2>& points, Vec2 origin) {
  Json coordinates = Json::array();
  for (const Vec2 p : points) coordinates.push_back({origin.x + p.x, origin.y + p.y});
  coordinates.push_back(coordinates.front());
  return Json::array({coordinates});
}

Json feature(Json properties, const std::vector<Vec2>& outline, Vec2 origin) {
  return {{"type", "Feature"},
          {"properties", std::move(properties)},
          {"geometry", {{"type", "Polygon"}, {"coordinates", ring(outline, origin)}}}};
}

std::vector<Vec2> outline_of(const Building& b) {
  return {{b.box[0], b.box[1]}, {b.box[2], b.box[1]}, {b.box[2], b.box[3]}, {b.box[0], b.box[3]}};
}

/// Two parcels make the plot; the address at the square's centre lies in the first.
const std::vector<Vec2> kPlotWest{{0, 0}, {34, 0}, {34, 35}, {34, 60}, {0, 60}};
const std::vector<Vec2> kPlotEast{{34, 0}, {44, 0}, {44, 35}, {34, 35}};
const std::vector<Vec2> kOtherParcel{{44, 0}, {60, 0}, {60, 60}, {34, 60}, {34, 35}, {44, 35}};

struct RegionCase {
  std::string region;
  Vec2 origin;
  int epsg;
  double latitude, longitude;
  std::string id_key;  ///< Of the parcels.
  std::vector<std::string> credits;
};

const RegionCase kFlanders{
    "be-flanders",
    {150000, 170000},
    31370,
    50.85,
    4.35,
    "nationalCadastralRef",
    {"Orthofoto: Bron: Luchtopnamen Digitaal Vlaanderen (Modellicentie Gratis Hergebruik v1.0)",
     "Hoogte: Bron: Digitaal Vlaanderen, DHM-Vlaanderen II (Modellicentie Gratis Hergebruik v1.0)",
     "Percelen: \u00a9 FOD Financi\u00ebn, AAPD, kadastraal percelenplan, open data licentie "
     "https://financien.belgium.be/nl/particulieren/woning/kadaster/kadastraal-plan; zonder garantie; bewerkt "
     "(omtrek, indicatief)",
     "Gebouwen: Bron: Grootschalig Referentie Bestand Vlaanderen, Digitaal Vlaanderen (Modellicentie Gratis "
     "Hergebruik v1.0)",
     "Gebouwen / B\u00e2timents: UrbIS, paradigm.brussels (CC0)"}};
const RegionCase kNetherlands{
    "nl",
    {121500, 487500},
    28992,
    52.37,
    4.89,
    "identificatie_lokaal_id",
    {"Luchtfoto: Beeldmateriaal Nederland / PDOK (CC BY 4.0)", "Hoogte: AHN / PDOK (CC0)",
     "Percelen: Kadaster BRK / PDOK (CC BY 4.0)", "Gebouwen: BAG / Kadaster, PDOK (Public Domain Mark 1.0)"}};
const RegionCase kFrance{
    "fr",
    {652000, 6862000},
    2154,
    48.85,
    2.35,
    "idu",
    {"Photo : Source : IGN, BD ORTHO\u00ae (Licence Ouverte 2.0)",
     "Altitudes : Source : IGN, LiDAR HD, RGE ALTI\u00ae (Licence Ouverte 2.0)",
     "Parcelles : Source : IGN, Parcellaire Express (PCI), DGFiP (Licence Ouverte 2.0) ; contour indicatif",
     "B\u00e2timents : Source : IGN, BD TOPO\u00ae (Licence Ouverte 2.0)"}};

std::string read_text(const std::string& path) {
  const Bytes bytes = read_file_limited(path, 1 << 30).value();
  return {bytes.begin(), bytes.end()};
}

InstanceId instance_id(const Json& text) { return InstanceId{std::stoull(text.get<std::string>().substr(1))}; }

/// Which building of the scene a source id names, in each region's registers.
const Building& building_named(const std::string& id) {
  if (id == "1001" || id == "0363100012" || id == "BATIMENT01") return kHouse;
  if (id == "1002" || id == "0363100013" || id == "BATIMENT02") return kAnnex;
  return kNeighbour;
}

struct SiteCapture : CliTest {
  /// Serves the scene as `site` would; the rasters are GeoTIFFs that GDAL writes.
  void serve(const RegionCase& site) {
    const Vec2 o = site.origin;
    const auto local = [o](const std::function<double(double, double)>& h) {
      return [o, h](double x, double y) { return h(x - o.x, y - o.y); };
    };
    // Terrain cells of 1 m centred on the terrain's vertices, with the services' no-data in one corner.
    const auto ground = [&](double u, double v) { return u < 2 && v > 57 ? -9999.0 : terrain(u, v); };
    geotiff("terrain", ascii_grid(o.x - 0.5, o.y - 0.5, 1, 61, local(ground)), site.epsg, "-a_nodata -9999");
    geotiff("surface", ascii_grid(o.x, o.y, 0.5, 120, local(surface)), site.epsg, "");

    const RgbaImage photo = scene_photo();
    const Bytes image = site.region == "nl" ? encode_image_jpeg(photo, 95).value() : encode_image_png(photo).value();
    services.server.add_file("photo", std::string(image.begin(), image.end()));

    const auto parcel = [&](std::string id, const std::vector<Vec2>& outline) {
      return feature({{site.id_key, std::move(id)}}, outline, o);
    };
    const Json parcels{
        {"type", "FeatureCollection"},
        {"features", {parcel("WEST-1", kPlotWest), parcel("EAST-2", kPlotEast), parcel("OTHER-3", kOtherParcel)}}};
    services.server.add_file("parcels.json", parcels.dump());
    answer_json(parcels);  // Also for GDAL.

    Json buildings = Json::array();
    if (site.region == "be-flanders") {
      buildings = {feature({{"OIDN", 1001}, {"LBLTYPE", "hoofdgebouw"}}, outline_of(kHouse), o),
                   feature({{"OIDN", 1002}, {"LBLTYPE", "bijgebouw"}}, outline_of(kAnnex), o)};
      // Brussels knows the house too, which the Flemish register keeps, and the neighbour.
      Json urbis{{"features",
                  {feature({{"INSPIRE_ID", "BE.databrussels.buildings/77"}}, outline_of(kHouse), o),
                   feature({{"INSPIRE_ID", "BE.databrussels.buildings/78"}}, outline_of(kNeighbour), o)}}};
      urbis["features"][1]["id"] = "urbis.78";
      route_json("/brussels-vector/geoserver/urbisvector/wfs?", urbis);
      route_json("/flanders/GRB/wfs?", {{"features", buildings}});
      route_file("/flanders/OMWRGBMRVL/wms?", "photo", "image/png");
      route_file("/flanders/DHMV/wcs?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=DHMVII_DTM_1m",
                 "terrain.tif", "image/tiff");
      route_file("/flanders/DHMV/wcs?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=DHMVII_DSM_1m",
                 "surface.tif", "image/tiff");
      route_file("/be-cadastre/geoservices/arcgis/", "parcels.json", "application/geo+json");
      // The address is found in Brussels once Flanders knows it not.
      route_json("/flanders/geolocation/", {{"LocationResult", Json::array()}});
      const auto hit = [](double x, double y) {
        return Json{{"result",
                     {{{"score", 100},
                       {"adNc", "3000"},
                       {"point", {{"x", x}, {"y", y}}},
                       {"address",
                        {{"street", {{"name", "Rue Neuve"}, {"postCode", "1000"}, {"municipality", "Bruxelles"}}}}}}}}};
      };
      const std::string brussels = "/brussels/localization/Rest/Localize/getaddresses?address=Rue%20Neuve%201";
      route_json(brussels + "&language=fr&spatialReference=31370", hit(o.x + 30, o.y + 30));
      route_json(brussels + "&language=fr&spatialReference=4326", hit(site.longitude, site.latitude));
    } else if (site.region == "nl") {
      const auto pand = [&](std::string id, int year, const Building& b) {
        return feature({{"identificatie", std::move(id)}, {"bouwjaar", year}, {"status", "Pand in gebruik"}},
                       outline_of(b), o);
      };
      route_json("/nl-api/kadaster/bag/", {{"features",
                                            {pand("0363100012", 1932, kHouse), pand("0363100013", 1960, kAnnex),
                                             pand("0363100014", 1932, kNeighbour)}}});
      route_file("/nl-services/hwh/luchtfotorgb/", "photo", "image/jpeg");
      // The terrain comes as a multipart answer with a GML part before the grid.
      const std::string tiff = read_text(services.server.file_path("terrain.tif"));
      services.server.add_file("terrain.multipart",
                               "--wcs\r\nContent-Type: application/gml+xml\r\n\r\n<gml:RectifiedGridCoverage/>"
                               "\r\n--wcs\r\nContent-Type: image/tiff\r\n\r\n" +
                                   tiff + "\r\n--wcs--\r\n");
      const std::string wcs = "/nl-services/rws/ahn/wcs/v1_0?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=";
      route_file(wcs + "dtm_05m", "terrain.multipart", "multipart/related; boundary=wcs");
      route_file(wcs + "dsm_05m", "surface.tif", "image/tiff");
      route_file("/nl-api/kadaster/brk-kadastrale-kaart/", "parcels.json", "application/json");
    } else {
      const auto batiment = [&](std::string id, const Building& b, Json more = Json::object()) {
        Json properties{{"cleabs", std::move(id)}, {"usage_1", "R\u00e9sidentiel"}};
        properties.update(more);
        return feature(properties, outline_of(b), o);
      };
      route_json("/fr/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=BDTOPO_V3",
                 {{"features",
                   {batiment("BATIMENT01", kHouse), batiment("BATIMENT02", kAnnex, {{"usage_1", "Annexe"}}),
                    batiment("BATIMENT03", kNeighbour)}}});
      route_file("/fr/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=CADASTRALPARCELS", "parcels.json",
                 "application/json");
      const std::string wms = "/fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=";
      route_file(wms + "HR.ORTHOIMAGERY.ORTHOPHOTOS", "photo", "image/png");
      route_file(wms + "IGNF_LIDAR-HD_MNS", "surface.tif", "image/tiff");
      // The LiDAR terrain has gaps in most of the square, so the coarser layer is asked.
      geotiff("gaps",
              ascii_grid(o.x, o.y, 0.5, 120,
                         [&](double x, double) { return x - o.x < 20 ? terrain(x - o.x, 0) : 3.4028235e38; }),
              site.epsg, "");
      route_file(wms + "IGNF_LIDAR-HD_MNT", "gaps.tif", "image/tiff");
      route_file(wms + "ELEVATION.ELEVATIONGRIDCOVERAGE.HIGHRES", "terrain.tif", "image/tiff");
    }
  }

  void geotiff(std::string_view name, const std::string& grid, int epsg, std::string_view options) {
    services.server.add_file(fmt::format("{}.asc", name), grid);
    const std::string command = fmt::format("gdal_translate -q -of GTiff -ot Float32 -a_srs EPSG:{} {} {} {} 2>&1",
                                            epsg, options, services.server.file_path(fmt::format("{}.asc", name)),
                                            services.server.file_path(fmt::format("{}.tif", name)));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void answer_json(const Json& parcels) { folder.write("parcels.geojson", parcels.dump()); }
  void route_json(const std::string& prefix, const Json& body) {
    services.server.route(prefix, {{"text", body.dump()}, {"type", "application/json"}}, true);
  }
  void route_file(const std::string& prefix, std::string_view name, std::string_view type) {
    services.server.route(prefix, {{"file", name}, {"type", type}}, true);
  }

  Json capture_arguments(const RegionCase& site, Json changes = Json::object()) const {
    Json arguments{{"region", site.region},     {"x", site.origin.x + 30},         {"y", site.origin.y + 30},
                   {"latitude", site.latitude}, {"longitude", site.longitude},     {"label", "Rue Neuve 1"},
                   {"resolution", 0.25},        {"parcels", {"WEST-1", "EAST-2"}}, {"relief", true}};
    arguments.update(changes);
    return arguments;
  }

  /// Runs the calls in one run of the MCP server, after `prefix` (such as a `taskset`).
  std::vector<Json> mcp(const std::vector<ToolCall>& calls, std::string_view prefix = "") const {
    std::string requests;
    for (const auto& [name, arguments] : calls) {
      const Json params{{"name", name}, {"arguments", arguments}};
      requests += json::compact({{"id", 1}, {"method", "tools/call"}, {"params", params}}) + "\n";
    }
    const Ran ran = shell(fmt::format(R"({} "$0" mcp)", prefix), requests);
    EXPECT_EQ(ran.status, 0) << ran.errors;
    std::vector<Json> results;
    for (const std::string_view line : split_lines(ran.output))
      results.push_back(json::parse(line).value().at("result"));
    EXPECT_EQ(results.size(), calls.size()) << ran.output;
    return results;
  }

  static ToolCall command(std::string_view id, Json params = Json::object()) {
    return {"execute", {{"command", id}, {"params", std::move(params)}}};
  }

  Model open(std::string_view name) const { return load_model_file(bytes_of(folder.read(name))).value().model; }

  GeoServices services;
};

const AttrValue& existing(const Model& model, DefinitionId definition, std::string_view key) {
  return *lookup_attribute(model.attributes, definition, "quillmere.existing", key);
}

/// Checks the captured model of the scene against the scene itself and against GDAL's reading of what was served.
void check_site(const SiteCapture& t, const RegionCase& site, const Json& result, const Model& model) {
  SCOPED_TRACE(site.region);
  ASSERT_TRUE(validate_model(model));
  EXPECT_EQ(result["credits"], Json(site.credits));
  ASSERT_EQ(result["notes"].size(), 1u) << result["notes"].dump();
  std::smatch sun;
  const std::string note = result["notes"][0];
  ASSERT_TRUE(std::regex_match(note, sun,
                               std::regex(R"(trees: the sun in the photo \(from (\d+)°, (\d+)° high, )"
                                          R"(fitted on (\d+) buildings\) measured (\d+) trees from their )"
                                          R"(shadows)")))
      << note;
  // The fit walks the cast shadows in half-metre steps over half-metre cells, which makes this scene's sun read
  // 0.75° lower and 0.9° lower than it stood.
  EXPECT_NEAR(std::stod(sun[1]), kSunAzimuth, 1);
  EXPECT_NEAR(std::stod(sun[2]), kSunElevation, 1);
  EXPECT_EQ(result["existing"], Json::parse(R"({"buildings": 2, "trees": 1})"));
  EXPECT_EQ(result["surroundings"], Json::parse(R"({"buildings": 1, "trees": 1})"));

  // The plot's area as GDAL measures the union of its parcels.
  const auto ran =
      t.shell("ogrinfo -q -dialect SQLite -sql \"SELECT ST_Area(ST_Union(geometry)) AS a FROM parcels WHERE " +
              site.id_key + " IN ('WEST-1', 'EAST-2')\" parcels.geojson");
  std::smatch area;
  ASSERT_TRUE(std::regex_search(ran.output, area, std::regex(R"(a \(Real\) = ([0-9.]+))"))) << ran.output << ran.errors;
  EXPECT_NEAR(result["parcel"]["area"].get<double>(), std::stod(area[1]), 1e-6);

  // Terrain vertices on cell centres stand at the heights that GDAL reads there.
  const double datum = result["terrain"]["datum_z"];
  const DefinitionId terrain_definition = model.root.instances.at(instance_id(result["terrain"]["group"])).definition;
  const Entities& ground = find_definition(model, terrain_definition)->entities;
  std::string coordinates;
  std::vector<Vec2> probes;
  for (int i = 0; i < 50; ++i) {
    const Vec2 p{static_cast<double>(3 + (i * 7) % 55), static_cast<double>(2 + (i * 11) % 56)};
    probes.push_back(p);
    coordinates += fmt::format("{} {}\n", site.origin.x + p.x, site.origin.y + p.y);
  }
  const auto values = t.shell(
      fmt::format("gdallocationinfo -valonly -geoloc {}", t.services.server.file_path("terrain.tif")), coordinates);
  const auto lines = split_lines(values.output);
  ASSERT_EQ(lines.size(), 50u) << values.output << values.errors;
  for (std::size_t i = 0; i < 50; ++i) {
    const double z = std::stod(std::string(lines[i]));
    const auto vertex = find_vertex_at(ground, Vec3{probes[i].x * kM, probes[i].y * kM, (z - datum) * kM}, 1e-3);
    EXPECT_TRUE(vertex) << probes[i].x << ", " << probes[i].y << " at " << z;
  }

  // The roofs, and the trees on the cones' apexes.
  for (const auto& [id, instance] : model.root.instances) {
    const ComponentDefinition& definition = *find_definition(model, instance.definition);
    const std::string& tag = get_tag(model.tags, instance.tag)->name;
    if (lookup_attribute(model.attributes, instance.definition, "quillmere.existing", "roof")) {
      const Building& b =
          building_named(std::get<std::string>(existing(model, instance.definition, "source_id").value));
      EXPECT_EQ(definition.name == "Neighbouring building", &b == &kNeighbour) << definition.name;
      EXPECT_NEAR(std::get<double>(existing(model, instance.definition, "height_m").value), b.ridge, 0.25)
          << definition.name;
      EXPECT_EQ(existing(model, instance.definition, "roof"), AttrValue{std::string(b.fall > 0 ? "gable" : "flat")});
      EXPECT_EQ(tag, &b == &kNeighbour ? "Surroundings" : "Existing");
    }
    const OwnedEntity owner{Owner::root(), id};
    if (const AttrValue* height = lookup_attribute(model.attributes, owner, "quillmere.existing", "height_m")) {
      const Vec3 foot = mat4_transform_point(instance.transform, {0, 0, 0}) / kM;
      const auto cone =
          std::ranges::min_element(kCones, {}, [&](const Cone& c) { return std::hypot(foot.x - c.u, foot.y - c.v); });
      EXPECT_LT(std::hypot(foot.x - cone->u, foot.y - cone->v), 1);
      EXPECT_NEAR(std::get<double>(height->value), cone->height, 0.5);
    }
  }
}

TEST_F(SiteCapture, EachRegionFromItsServices) {
  for (const RegionCase* site : {&kFlanders, &kNetherlands, &kFrance}) {
    services.server.clear_routes();
    services.server.forget_requests();
    serve(*site);
    // Flemish heights are asked of a relay first, which shows a certificate for another name.
    const ScopedVariable relay("QUILLMERE_HEIGHTS_BASE", site == &kFlanders ? services.server.wrong_name_base() : "");
    std::vector<ToolCall> calls{command("map_capture", capture_arguments(*site)),
                                command("save", {{"path", "site.qmo"}}),
                                command("export_model", {{"path", "site.glb"}})};
    if (site == &kFlanders) calls.insert(calls.begin(), command("geocode", {{"query", "Rue Neuve 1"}}));
    const std::vector<Json> results = mcp(calls);
    if (site == &kFlanders) {
      const Json places = answer_in(results.front())["places"];
      ASSERT_EQ(places.size(), 1u);
      EXPECT_EQ(places[0]["x"], site->origin.x + 30);
    }
    const Json result = answer_in(results.at(calls.size() - 3));
    answer_in(results.at(calls.size() - 2));
    answer_in(results.back());
    check_site(*this, *site, result, open("site.qmo"));
    const Ran glb = shell("assimp info site.glb");
    EXPECT_EQ(glb.status, 0) << glb.errors;
    EXPECT_THAT(glb.output, HasSubstr("Meshes:"));
    for (const std::string& line : services.server.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
  }
}

TEST_F(SiteCapture, ACapturedSiteIsDesignedAndOneProposalIsKept) {
  serve(kFlanders);
  // A capture ends on the flat plan; the proposals are made with the relief shown.
  std::string script = fmt::format("command map_capture {}\n", json::compact(capture_arguments(kFlanders)));
  script += R"(command toggle_relief {"on": true}
command garden_brief {"water": "pond", "kitchen": "raised"}
command garden_design {"style": "modern"}
command garden_design {"style": "cottage"}
command garden_design {"style": "natural"}
command garden_design {"style": "family"}
command design_list {}
)";
  const Json made = json::parse(cli("run --script - --out proposals.qmo", script)).value();
  EXPECT_EQ(made["ok"], 8) << made.dump();
  const auto four = design_proposals_in(open("proposals.qmo"));
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[2].second, "natural");

  const std::string keep = fmt::format(R"(command design_use {{"id": "{}"}})", id_text(four[2].first));
  const Json used = json::parse(cli("run proposals.qmo --script - --out garden.qmo", keep + "\n")).value();
  EXPECT_EQ(used["ok"], 1) << used.dump();
  const Model garden = open("garden.qmo");
  EXPECT_TRUE(design_proposals_in(garden).empty());
  EXPECT_EQ(std::get<std::string>(lookup_attribute(garden.attributes, WholeModel{}, "quillmere.design", "used")->value),
            "natural");
  // With the earthworks done, the pond is dug into the captured ground.
  EXPECT_THAT(terrain_gradings_in(garden), testing::Contains("Pond"));
  EXPECT_GT(info("garden.qmo")["counts"]["instances"].get<int>(), 100);
  cli("convert garden.qmo garden.glb");
  const Ran glb = shell("assimp info garden.glb");
  EXPECT_EQ(glb.status, 0) << glb.errors;
  EXPECT_THAT(glb.output, HasSubstr("Meshes:"));
}

TEST_F(SiteCapture, TheSameSiteGivesTheSameFileOnAnyNumberOfThreads) {
  serve(kFlanders);
  const std::vector<ToolCall> calls{command("map_capture", capture_arguments(kFlanders, {{"relief", false}})),
                                    command("save", {{"path", "site.qmo"}})};
  answer_in(mcp(calls).at(0));
  const std::string first = folder.read("site.qmo");
  answer_in(mcp(calls, "taskset -c 0").at(0));
  EXPECT_TRUE(folder.read("site.qmo") == first) << "one thread";
  answer_in(mcp(calls).at(0));
  EXPECT_TRUE(folder.read("site.qmo") == first) << "again";
}

TEST_F(SiteCapture, AFailedSourceIsANoteAndTheRestIsBuilt) {
  services.server.add_file("exception.xml", "<ServiceExceptionReport><ServiceException/></ServiceExceptionReport>");
  const std::string wms = "/fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=";
  const std::pair<std::string, std::string> sources[]{
      {wms + "HR.ORTHOIMAGERY.ORTHOPHOTOS", "aerial photo: "},
      {"/fr/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=CADASTRALPARCELS", "parcels: "},
      {wms + "IGNF_LIDAR-HD_MNT", "heights: "},
      {wms + "IGNF_LIDAR-HD_MNS", "surface heights: "},
      {"/fr/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=BDTOPO_V3", "buildings: "},
  };
  const Json kinds[]{
      {{"do", "garbage"}},
      {{"do", "half"}, {"size", 100000}},
      {{"size", (64 << 20) + 1}, {"do", "chunked"}},
      {{"status", 404}, {"text", "missing"}},
      {{"file", "exception.xml"}, {"type", "text/xml"}},
      {{"do", "redirect"}, {"location", "{http}/elsewhere"}},
      {{"do", "redirect"}, {"location", "{https}/nowhere"}},
  };
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const auto& [route, note] = sources[i % std::size(sources)];
    services.server.clear_routes();
    serve(kFrance);
    services.server.route(route, kinds[i], true);
    services.server.forget_requests();
    const Json result = answer_in(mcp({command("map_capture", capture_arguments(kFrance))}).at(0));
    const auto notes = result["notes"].get<std::vector<std::string>>();
    EXPECT_TRUE(std::ranges::any_of(notes, [&](const std::string& n) { return n.starts_with(note); }))
        << kinds[i].dump() << " " << result["notes"].dump();
    EXPECT_EQ(result["terrain"].is_null(), note == "heights: ") << note;
    EXPECT_EQ(result["parcel"].is_null(), note == "parcels: ") << note;
    for (const std::string& line : services.server.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
  }
}

TEST_F(SiteCapture, HangsEndTheCaptureWithinItsTimeOut) {
  // Every service hangs once it has read the request, and the relay once it has taken the connection; the Flemish
  // buildings and heights are each asked twice.
  services.server.route("/", {{"do", "hang"}}, true);
  const ScopedVariable relay("QUILLMERE_HEIGHTS_BASE", services.server.silent_base());
  const ScopedVariable timeout("QUILLMERE_HTTP_TIMEOUT", "2");
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Json> results = mcp({command("map_capture", capture_arguments(kFlanders))});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2 * 2 + 5));
  EXPECT_THAT(error_in(results.at(0)), HasSubstr("nothing could be fetched: aerial photo: network: "));
}

TEST_F(SiteCapture, NothingFetchedLeavesTheModelUnchanged) {
  // No route answers: every source is a note and the command fails.
  const std::vector<Json> results = mcp({command("map_capture", capture_arguments(kFrance))});
  const std::string error = error_in(results[0]);
  EXPECT_THAT(error, HasSubstr("nothing could be fetched: aerial photo: network: "));
  EXPECT_THAT(error, HasSubstr("; buildings: network: "));
}

}  // namespace
}  // namespace qm
