/*
 * Pins down the text side of the requests: region names, box limits, encoding, the exact URLs and
 * the order in which regions are tried. Nothing is sent; functions return strings or values that
 * are compared directly. The service bases can be replaced through environment variables, which
 * the URL test sets to short hosts so that the expected text stays readable. A change to a
 * parameter or its position shows up here as a failed comparison.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "base/tests/fixtures/scoped_variable.h"
#include "geo/buildings.h"
#include "geo/geocode.h"
#include "geo/parcels.h"
#include "geo/rasters.h"

namespace qm::geo {
namespace {

// Case and surrounding spaces do not matter, and French and Dutch names are understood. Brussels
// maps to BeFlanders, while a name for the whole of Belgium gives no region.
TEST(Regions, WordsAndBoxes) {
  EXPECT_EQ(parse_region("  FRANCE "), Region::Fr);
  EXPECT_EQ(parse_region("Be-Brussels"), Region::BeFlanders);
  EXPECT_EQ(parse_region("Nederland"), Region::Nl);
  EXPECT_EQ(parse_region("Belgique"), std::nullopt);
  EXPECT_EQ(parse_region(""), std::nullopt);

  const double nan = std::nan("");
  EXPECT_TRUE(site_box_ok({0, 0, 1000, 1000}));
  // In order: too wide by a centimetre, zero width, upside down, NaN and infinite. Every
  // comparison with NaN is false, so a check phrased as "reject if too large" would accept the
  // fourth box.
  for (const SiteBox box : {SiteBox{0, 0, 1000.01, 10}, SiteBox{5, 0, 5, 10}, SiteBox{0, 10, 10, 0},
                            SiteBox{nan, 0, 10, 10}, SiteBox{0, 0, INFINITY, 10}}) {
    EXPECT_FALSE(site_box_ok(box)) << box.min_x << " " << box.max_x;
  }
}

TEST(Requests, FreeTextIsCutAndEncoded) {
  // The accented letter is two bytes in UTF-8, C3 and 89, and each is encoded by itself. The
  // apostrophe is encoded as well, while the four signs at the end stay as they are.
  EXPECT_EQ(percent_encode("Rue de l'\u00c9glise 7 -._~"), "Rue%20de%20l%27%C3%89glise%207%20-._~");
  // Longer text is cut to 200 characters before it goes into a URL.
  EXPECT_EQ(query_text(std::string(250, 'a')), std::string(200, 'a'));
  // Coordinates have two decimals, padded or rounded, so -0.126 becomes -0.13.
  EXPECT_EQ(coordinate_text(153021.5), "153021.50");
  EXPECT_EQ(coordinate_text(-0.126), "-0.13");
}

TEST(Requests, EveryUrl) {
  // The variables must stay set while the table below is built, so the objects live until the end
  // of the test. The first base ends in a slash, yet the expected URLs have no double slash.
  const ScopedVariable hosts[]{{"QUILLMERE_GEO_FLANDERS", "https://fl/"},
                               {"QUILLMERE_GEO_BRUSSELS", "https://bru"},
                               {"QUILLMERE_GEO_BRUSSELS_VECTOR", "https://bv"},
                               {"QUILLMERE_GEO_BE_CADASTRE", "https://cad"},
                               {"QUILLMERE_GEO_NL_API", "https://nla"},
                               {"QUILLMERE_GEO_NL_SERVICES", "https://nls"},
                               {"QUILLMERE_GEO_FR", "https://fr"}};
  // The box is 120.3 by 80.25 m. At the two cells per metre used for French heights that is 240.6
  // by 160.5, which the table expects as 241 by 161. The strip of 0.2 m further down comes to 0.4
  // and still asks for one cell, because an image can't have zero width.
  const SiteBox box{150000, 170000.5, 150120.3, 170080.75};
  const std::string crs = "http://www.opengis.net/def/crs/EPSG/0/28992";
  // Each pair holds the URL as built and the URL as expected. For Belgium the buildings come as
  // two URLs, the Flemish register before the Brussels one, and .at() throws if the second is
  // absent. A relay address for Dutch heights replaces both host and path, leaving just the query
  // to be added.
  const std::pair<std::string, std::string> cases[]{
      {flemish_geocode_url("Q", 5), "https://fl/geolocation/v4/Location?q=Q&c=5"},
      {brussels_geocode_url("Q", 31370),
       "https://bru/localization/Rest/Localize/getaddresses?address=Q&language=fr&spatialReference=31370"},
      {dutch_geocode_url("Q", 10),
       "https://nla/bzk/locatieserver/search/v3_1/free?q=Q&rows=10&fq=type:adres&fl=weergavenaam,centroide_ll,"
       "centroide_rd,type"},
      {french_geocode_url("Q", 3), "https://fr/geocodage/search?q=Q&limit=3&index=address"},
      {parcels_url(Region::BeFlanders, box),
       "https://cad/geoservices/arcgis/rest/services/INSPIRE/CP/MapServer/1/query?geometry=150000.00,170000.50,"
       "150120.30,170080.75&geometryType=esriGeometryEnvelope&inSR=31370&outSR=31370&spatialRel="
       "esriSpatialRelIntersects&outFields=nationalCadastralRef,label&f=geojson"},
      {parcels_url(Region::Nl, box),
       "https://nla/kadaster/brk-kadastrale-kaart/ogc/v1/collections/perceel/items?bbox=150000.00,170000.50,"
       "150120.30,170080.75&bbox-crs=" +
           crs + "&crs=" + crs + "&f=json&limit=200"},
      {parcels_url(Region::Fr, box),
       "https://fr/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=CADASTRALPARCELS.PARCELLAIRE_"
       "EXPRESS:parcelle&SRSNAME=EPSG:2154&BBOX=150000.00,170000.50,150120.30,170080.75,EPSG:2154&OUTPUTFORMAT="
       "application/json&COUNT=500"},
      {buildings_urls(Region::BeFlanders, box).at(0),
       "https://fl/GRB/wfs?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=GRB:GBG&SRSNAME=EPSG:31370&BBOX="
       "150000.00,170000.50,150120.30,170080.75,EPSG:31370&OUTPUTFORMAT=application/json&COUNT=2000"},
      {buildings_urls(Region::BeFlanders, box).at(1),
       "https://bv/geoserver/urbisvector/wfs?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=urbisvector:"
       "Buildings&SRSNAME=EPSG:31370&BBOX=150000.00,170000.50,150120.30,170080.75,EPSG:31370&OUTPUTFORMAT="
       "application/json&COUNT=2000"},
      {buildings_urls(Region::Nl, box).at(0),
       "https://nla/kadaster/bag/ogc/v2/collections/pand/items?bbox=150000.00,170000.50,150120.30,170080.75&bbox-crs=" +
           crs + "&crs=" + crs + "&f=json&limit=1000"},
      {buildings_urls(Region::Fr, box).at(0),
       "https://fr/wfs/ows?SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&TYPENAMES=BDTOPO_V3:batiment&SRSNAME="
       "EPSG:2154&BBOX=150000.00,170000.50,150120.30,170080.75,EPSG:2154&OUTPUTFORMAT=application/json&COUNT=2000"},
      {height_url(Region::BeFlanders, false, std::nullopt, box),
       "https://fl/DHMV/wcs?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=DHMVII_DTM_1m&SUBSET=x(150000.00,"
       "150120.30)&SUBSET=y(170000.50,170080.75)&FORMAT=image/tiff"},
      {height_url(Region::Nl, true, "https://relay/nl", box),
       "https://relay/nl?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=dsm_05m&SUBSET=x(150000.00,"
       "150120.30)&SUBSET=y(170000.50,170080.75)&FORMAT=image/tiff"},
      {height_url(Region::Nl, false, std::nullopt, box),
       "https://nls/rws/ahn/wcs/v1_0?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=dtm_05m&SUBSET=x("
       "150000.00,150120.30)&SUBSET=y(170000.50,170080.75)&FORMAT=image/tiff"},
      {height_url(Region::Fr, true, std::nullopt, box),
       "https://fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=IGNF_LIDAR-HD_MNS_ELEVATION."
       "ELEVATIONGRIDCOVERAGE.LAMB93&STYLES=&CRS=EPSG:2154&BBOX=150000.00,170000.50,150120.30,170080.75&WIDTH=241&"
       "HEIGHT=161&FORMAT=image/geotiff"},
      {height_url(Region::Fr, false, std::nullopt, {0, 0, 0.2, 1000}),
       "https://fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=IGNF_LIDAR-HD_MNT_ELEVATION."
       "ELEVATIONGRIDCOVERAGE.LAMB93&STYLES=&CRS=EPSG:2154&BBOX=0.00,0.00,0.20,1000.00&WIDTH=1&HEIGHT=2000&FORMAT="
       "image/geotiff"},
      {photo_url(Region::BeFlanders, box, 512, 256),
       "https://fl/OMWRGBMRVL/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=Ortho&STYLES=&CRS=EPSG:31370&BBOX="
       "150000.00,170000.50,150120.30,170080.75&WIDTH=512&HEIGHT=256&FORMAT=image/png"},
      {photo_url(Region::Nl, box, 1, 2),
       "https://nls/hwh/luchtfotorgb/wms/v1_0?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=Actueel_orthoHR&STYLES=&"
       "CRS=EPSG:28992&BBOX=150000.00,170000.50,150120.30,170080.75&WIDTH=1&HEIGHT=2&FORMAT=image/png"},
      {photo_url(Region::Fr, box, 4096, 4096),
       "https://fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=HR.ORTHOIMAGERY.ORTHOPHOTOS&STYLES=&CRS="
       "EPSG:2154&BBOX=150000.00,170000.50,150120.30,170080.75&WIDTH=4096&HEIGHT=4096&FORMAT=image/png"},
  };
  // Plain string equality: the order of the parameters counts too, also where a service would not
  // care.
  for (const auto& [url, expected] : cases) EXPECT_EQ(url, expected);
  // West of the Brussels region only the Flemish register is asked.
  EXPECT_EQ(buildings_urls(Region::BeFlanders, {130000, 170000, 131000, 171000}).size(), 1u);
}

TEST(Requests, DefaultBasesAreThePublicServices) {
  // Holds only if the environment of the test run does not set a base for France itself.
  EXPECT_EQ(host_base(Host::Fr), "https://data.geopf.fr");
  // A variable with nothing but spaces counts as not set, so the public address is used.
  const ScopedVariable blank("QUILLMERE_GEO_NL_API", "  ");
  EXPECT_EQ(host_base(Host::NlApi), "https://api.pdok.nl");
}

TEST(Requests, RegionOrderFromPostcodes) {
  using enum Region;
  // Four digits and two letters, with or without a space, put the Netherlands first, and five
  // digits put France first. The code must stand free: "LG." with a full stop and "75001Paris"
  // both fall back to the default order. Four digits alone, as in 9000 Gent, also give the
  // default, with Flanders first.
  const std::pair<std::string_view, std::vector<Region>> cases[]{
      {"Damrak 1, 1012 LG Amsterdam", {Nl, BeFlanders, Fr}},  {"Damrak 1, 1012LG Amsterdam", {Nl, BeFlanders, Fr}},
      {"Damrak 1, 1012 LG. Amsterdam", {BeFlanders, Nl, Fr}}, {"1 rue de Rivoli 75001 Paris", {Fr, BeFlanders, Nl}},
      {"1 rue de Rivoli 75001Paris", {BeFlanders, Nl, Fr}},   {"Grote Markt 1, 1000 Brussel", {BeFlanders, Nl, Fr}},
      {"Kerkstraat 3, 9000 Gent", {BeFlanders, Nl, Fr}},
  };
  // Every order names all three regions, so a wrong guess changes who is asked first but excludes
  // no one.
  for (const auto& [query, order] : cases) EXPECT_EQ(guess_region_order(query), order) << query;
}

}  // namespace
}  // namespace qm::geo
