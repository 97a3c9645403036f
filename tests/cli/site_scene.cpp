/*
 * Builds the synthetic 60 m square from formulas and serves it in the shape that each region's
 * services use. terrain() and surface() give heights at any point, scene_photo() paints the same
 * objects and their shadows, and serve_site() samples the heights into grids, has GDAL turn them
 * into GeoTIFFs and routes them with parcels and buildings. Shapes are kept in metres from the
 * south-west corner, and the region's origin is added only on the way out. Photo, rasters and
 * outlines therefore agree, which the capture's checks rely on.
 */
#include "cli/site_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/file.h"
#include "image/encode.h"

namespace qm::scene {
namespace {

// Reads at most 1 GiB. The text may hold any bytes, zeros included, which lets serve_site put a
// TIFF inside a multipart body.
std::string read_text(const std::string& path) {
  const Bytes bytes = read_file_limited(path, 1 << 30).value();
  return {bytes.begin(), bytes.end()};
}

/// An ASCII grid of `cell` metres, its lower left corner at (x0, y0) and `cells` a side.
std::string ascii_grid(double x0, double y0, double cell, int cells, const std::function<double(double, double)>& h) {
  // The corner given is that of the lower left cell, not its centre, so centres lie half a cell
  // further in.
  std::string text =
      fmt::format("ncols {}\nnrows {}\nxllcorner {}\nyllcorner {}\ncellsize {}\n", cells, cells, x0, y0, cell);
  for (int row = 0; row < cells; ++row) {
    for (int column = 0; column < cells; ++column) {
      // The format's first row is the northernmost, so y falls as the row grows. With y0 = -0.5
      // and 61 cells of 1 m, row 0 is sampled at 60 and row 60 at 0.
      const double x = x0 + (column + 0.5) * cell, y = y0 + (cells - row - 0.5) * cell;
      text += fmt::format("{:.4f}{}", h(x, y), column + 1 == cells ? "\n" : " ");
    }
  }
  return text;
}

// Moves the points to the region's coordinates and repeats the first one at the end, as a GeoJSON
// ring needs. The outer array is the polygon's list of rings, here one without holes.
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

// Runs counter-clockwise from the south-west corner and stays open, since ring() closes it.
std::vector<Vec2> outline_of(const Building& b) {
  return {{b.box[0], b.box[1]}, {b.box[2], b.box[1]}, {b.box[2], b.box[3]}, {b.box[0], b.box[3]}};
}

/// Two parcels make the plot; the address at the square's centre lies in the first.
const std::vector<Vec2> kPlotWest{{0, 0}, {34, 0}, {34, 35}, {34, 60}, {0, 60}};
// Meets the western parcel along u = 34 from v = 0 to 35. That parcel has a corner of its own at
// (34, 35), so the shared edge has the same end points on both sides.
const std::vector<Vec2> kPlotEast{{34, 0}, {44, 0}, {44, 35}, {34, 35}};
// The rest of the square, shaped like an L: 960 + 250 = 1210 square metres, which with the plot's
// 2390 makes 3600. It holds the neighbour and the second tree.
const std::vector<Vec2> kOtherParcel{{44, 0}, {60, 0}, {60, 60}, {34, 60}, {34, 35}, {44, 35}};

void geotiff(LocalHttpsServer& server, std::string_view name, const std::string& grid, int epsg,
             std::string_view options) {
  // The grid has to be on disk before the command below, which reads it by path and writes the
  // .tif beside it under the same name.
  server.add_file(fmt::format("{}.asc", name), grid);
  const std::string command =
      fmt::format("gdal_translate -q -of GTiff -ot Float32 -a_srs EPSG:{} {} {} {} 2>&1", epsg, options,
                  server.file_path(fmt::format("{}.asc", name)), server.file_path(fmt::format("{}.tif", name)));
  // A failure ends this helper only; serve_site goes on to its next step, with the failure
  // recorded and the command shown.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void route_json(LocalHttpsServer& server, const std::string& prefix, const Json& body) {
  server.route(prefix, {{"text", body.dump()}, {"type", "application/json"}}, true);
}

// The file must be added to the server under this name. "photo" has no extension, so the type
// given here is what tells a PNG from a JPEG.
void route_file(LocalHttpsServer& server, const std::string& prefix, std::string_view name, std::string_view type) {
  server.route(prefix, {{"file", name}, {"type", type}}, true);
}

// Walks from the ground towards the sun in steps of 5 cm and stops at the first thing that reaches
// the ray. The azimuth of 200° gives a = 20°, so the walk goes south and a little west.
bool shadowed(double u, double v) {
  const double a = (kSunAzimuth - 180) * kPi / 180, ratio = 1 / std::tan(kSunElevation * kPi / 180);
  const double ground = terrain(u, v);
  for (double t = 0.05; t < 25; t += 0.05) {
    // Dividing by the ratio is multiplying by tan 40°, about 0.839: at 10 m something must stand
    // 8.4 m above the point to shade it. The tallest tree, 12 m, throws about 14.3 m on level
    // ground, so 25 m of walk is enough. Heights exist outside the square too, so the walk may
    // leave it.
    if (surface(u - std::sin(a) * t, v - std::cos(a) * t) - ground >= t / ratio) return true;
  }
  return false;
}

}  // namespace

// A plane rising east and north with waves of up to 0.4 m on it, defined everywhere. At (0, 0) it
// is exactly 30.
double terrain(double u, double v) { return 30 + 0.05 * u + 0.03 * v + 0.4 * std::sin(u / 6) * std::cos(v / 8); }

double surface(double u, double v) {
  for (const Building& b : kBuildings) {
    // Inside a footprint the roof replaces the ground and any tree. The house has its ridge at v =
    // 25, 8 m above its lowest corner, and falls 0.6 per metre to 5 m at the eaves. A point
    // exactly on a wall counts as outside.
    if (b.holds(u, v)) return b.roof(u, v);
  }
  // Starting from zero keeps the ground where a cone's formula goes negative, which is beyond 9 /
  // 1.6 = 5.625 m from the first tree.
  double above = 0;
  // Where cones meet, the higher one counts. Their apexes lie on centres of the 0.5 m surface
  // cells, such as 8.25 = 16.5 × 0.5, so the raster holds the full height.
  for (const Cone& c : kCones) above = std::max(above, c.height - c.fall * std::hypot(u - c.u, v - c.v));
  return terrain(u, v) + above;
}

RgbaImage scene_photo() {
  constexpr std::uint32_t kPixels = 240;  // 60 m at 0.25 m.
  RgbaImage image{kPixels, kPixels, Bytes(4u * kPixels * kPixels)};
  for (std::uint32_t py = 0; py < kPixels; ++py) {
    for (std::uint32_t px = 0; px < kPixels; ++px) {
      // Samples at pixel centres with row 0 in the north: pixel (0, 0) is at u = 0.125, v =
      // 59.875.
      const double u = (px + 0.5) * 0.25, v = kSide - (py + 0.5) * 0.25;
      std::array<std::uint8_t, 3> colour{190, 180, 170};
      // The order of the cases matters. Roofs also stand more than 1 m above the ground, so they
      // are taken before the trees, and shadow is painted on open ground only. The first tree's
      // disc is (9 - 1) / 1.6 = 5 m in radius.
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

// The credits have to match the capture's answer in text and order, since the test compares the
// whole list. Latitude and longitude are given by hand and not worked out from the origin, so a
// moved origin needs them changed too.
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
// The parcel key is used both as a property name in the GeoJSON and as a bare column name in the
// test's SQL query, so it has to be valid as both.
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

// The same data goes to the server and, for GDAL, to the test's folder, so both sides measure the
// same parcels.
Json site_parcels(const RegionCase& site) {
  const auto parcel = [&](std::string id, const std::vector<Vec2>& outline) {
    return feature({{site.id_key, std::move(id)}}, outline, site.origin);
  };
  return {{"type", "FeatureCollection"},
          {"features", {parcel("WEST-1", kPlotWest), parcel("EAST-2", kPlotEast), parcel("OTHER-3", kOtherParcel)}}};
}

void serve_site(LocalHttpsServer& server, const RegionCase& site) {
  const Vec2 o = site.origin;
  // Turns a function of local metres into one of the region's coordinates. It copies the origin
  // and the function, because the result outlives the argument.
  const auto local = [o](const std::function<double(double, double)>& h) {
    return [o, h](double x, double y) { return h(x - o.x, y - o.y); };
  };
  // Terrain cells of 1 m centred on the terrain's vertices, with the services' no-data in one corner.
  const auto ground = [&](double u, double v) { return u < 2 && v > 57 ? -9999.0 : terrain(u, v); };
  // Starting half a metre outside puts the 61 centres on whole metres from 0 to 60. The no-data
  // corner covers u = 0 and 1 with v = 58 to 60, six cells.
  geotiff(server, "terrain", ascii_grid(o.x - 0.5, o.y - 0.5, 1, 61, local(ground)), site.epsg, "-a_nodata -9999");
  // Cells of half a metre with centres from 0.25 to 59.75.
  geotiff(server, "surface", ascii_grid(o.x, o.y, 0.5, 120, local(surface)), site.epsg, "");

  const RgbaImage photo = scene_photo();
  // The encoding has to agree with the content type in the photo's route: JPEG for the
  // Netherlands, PNG for the others.
  const Bytes image = site.region == "nl" ? encode_image_jpeg(photo, 95).value() : encode_image_png(photo).value();
  server.add_file("photo", std::string(image.begin(), image.end()));

  const Json parcels = site_parcels(site);
  server.add_file("parcels.json", parcels.dump());

  Json buildings = Json::array();
  if (site.region == "be-flanders") {
    // The Flemish register lacks the neighbour, which can come only from the Brussels answer
    // below.
    buildings = {feature({{"OIDN", 1001}, {"LBLTYPE", "hoofdgebouw"}}, outline_of(kHouse), o),
                 feature({{"OIDN", 1002}, {"LBLTYPE", "bijgebouw"}}, outline_of(kAnnex), o)};
    // Brussels knows the house too, which the Flemish register keeps, and the neighbour.
    Json urbis{{"features",
                {feature({{"INSPIRE_ID", "BE.databrussels.buildings/77"}}, outline_of(kHouse), o),
                 feature({{"INSPIRE_ID", "BE.databrussels.buildings/78"}}, outline_of(kNeighbour), o)}}};
    urbis["features"][1]["id"] = "urbis.78";
    route_json(server, "/brussels-vector/geoserver/urbisvector/wfs?", urbis);
    route_json(server, "/flanders/GRB/wfs?", {{"features", buildings}});
    route_file(server, "/flanders/OMWRGBMRVL/wms?", "photo", "image/png");
    // The terrain and surface requests differ first at the coverage's name, so the prefixes have
    // to run that far to tell them apart.
    route_file(server, "/flanders/DHMV/wcs?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=DHMVII_DTM_1m",
               "terrain.tif", "image/tiff");
    route_file(server, "/flanders/DHMV/wcs?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=DHMVII_DSM_1m",
               "surface.tif", "image/tiff");
    route_file(server, "/be-cadastre/geoservices/arcgis/", "parcels.json", "application/geo+json");
    // The address is found in Brussels once Flanders knows it not.
    route_json(server, "/flanders/geolocation/", {{"LocationResult", Json::array()}});
    const auto hit = [](double x, double y) {
      return Json{{"result",
                   {{{"score", 100},
                     {"adNc", "3000"},
                     {"point", {{"x", x}, {"y", y}}},
                     {"address",
                      {{"street", {{"name", "Rue Neuve"}, {"postCode", "1000"}, {"municipality", "Bruxelles"}}}}}}}}};
    };
    const std::string brussels = "/brussels/localization/Rest/Localize/getaddresses?address=Rue%20Neuve%201";
    // The same address is answered once for each coordinate system: 31370 gives metres, and 4326
    // gives longitude as x and latitude as y.
    route_json(server, brussels + "&language=fr&spatialReference=31370", hit(o.x + 30, o.y + 30));
    route_json(server, brussels + "&language=fr&spatialReference=4326", hit(site.longitude, site.latitude));
  } else if (site.region == "nl") {
    const auto pand = [&](std::string id, int year, const Building& b) {
      return feature({{"identificatie", std::move(id)}, {"bouwjaar", year}, {"status", "Pand in gebruik"}},
                     outline_of(b), o);
    };
    route_json(
        server, "/nl-api/kadaster/bag/",
        {{"features",
          {pand("0363100012", 1932, kHouse), pand("0363100013", 1960, kAnnex), pand("0363100014", 1932, kNeighbour)}}});
    route_file(server, "/nl-services/hwh/luchtfotorgb/", "photo", "image/jpeg");
    // The terrain comes as a multipart answer with a GML part before the grid.
    const std::string tiff = read_text(server.file_path("terrain.tif"));
    // The boundary "wcs" must be the same here and in the content type of the route. The surface
    // is routed as a plain TIFF, so one capture meets both forms.
    server.add_file("terrain.multipart",
                    "--wcs\r\nContent-Type: application/gml+xml\r\n\r\n<gml:RectifiedGridCoverage/>"
                    "\r\n--wcs\r\nContent-Type: image/tiff\r\n\r\n" +
                        tiff + "\r\n--wcs--\r\n");
    const std::string wcs = "/nl-services/rws/ahn/wcs/v1_0?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=";
    route_file(server, wcs + "dtm_05m", "terrain.multipart", "multipart/related; boundary=wcs");
    route_file(server, wcs + "dsm_05m", "surface.tif", "image/tiff");
    route_file(server, "/nl-api/kadaster/brk-kadastrale-kaart/", "parcels.json", "application/json");
  } else {
    const auto batiment = [&](std::string id, const Building& b, Json more = Json::object()) {
      Json properties{{"cleabs", std::move(id)}, {"usage_1", "R\u00e9sidentiel"}};
      // Later properties win, so the annex's "Annexe" replaces the default usage.
      properties.update(more);
      return feature(properties, outline_of(b), o);
    };
    route_json(server, "/fr/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=BDTOPO_V3",
               {{"features",
                 {batiment("BATIMENT01", kHouse), batiment("BATIMENT02", kAnnex, {{"usage_1", "Annexe"}}),
                  batiment("BATIMENT03", kNeighbour)}}});
    route_file(server, "/fr/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=CADASTRALPARCELS",
               "parcels.json", "application/json");
    const std::string wms = "/fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=";
    route_file(server, wms + "HR.ORTHOIMAGERY.ORTHOPHOTOS", "photo", "image/png");
    route_file(server, wms + "IGNF_LIDAR-HD_MNS", "surface.tif", "image/tiff");
    // The LiDAR terrain has gaps in most of the square, so the coarser layer is asked.
    geotiff(server, "gaps",
            ascii_grid(o.x, o.y, 0.5, 120,
                       [&](double x, double) { return x - o.x < 20 ? terrain(x - o.x, 0) : 3.4028235e38; }),
            site.epsg, "");
    // Only the western 20 m of 60 hold heights here, and they are taken along v = 0. A terrain
    // built from them would miss the test's probes further north.
    route_file(server, wms + "IGNF_LIDAR-HD_MNT", "gaps.tif", "image/tiff");
    route_file(server, wms + "ELEVATION.ELEVATIONGRIDCOVERAGE.HIGHRES", "terrain.tif", "image/tiff");
  }
}

Json capture_arguments(const RegionCase& site, Json changes) {
  Json arguments{{"region", site.region},     {"x", site.origin.x + 30},         {"y", site.origin.y + 30},
                 {"latitude", site.latitude}, {"longitude", site.longitude},     {"label", "Rue Neuve 1"},
                 {"resolution", 0.25},        {"parcels", {"WEST-1", "EAST-2"}}, {"relief", true}};
  // Values in `changes` replace those of the same name and the others stay, so {"relief": false}
  // changes that one alone. It must be a JSON object, as its default is.
  arguments.update(changes);
  return arguments;
}

}  // namespace qm::scene
