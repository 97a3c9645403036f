/*
 * Runs the geocoding and fetching calls against a local test server and checks both what they
 * return and which requests reached it. Each test registers its routes first, then makes the call,
 * then reads the request log. A path without a route answers 404, which the tests use to stand for
 * a failing service. The log's length shows where a search stopped or that a bad request was never
 * sent.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "geo/buildings.h"
#include "geo/geocode.h"
#include "geo/parcels.h"
#include "geo/rasters.h"
#include "geo/tests/fixtures/geo_services.h"

namespace qm::geo {
namespace {

using nlohmann::json;

class FetchTest : public testing::Test {
 protected:
  // Serves the JSON for any path that begins with the prefix; the final true asks for that prefix
  // match. Registering the same prefix again replaces the earlier answer, which later steps of
  // some tests rely on.
  void answer(std::string_view prefix, const json& body) {
    services.server.route(prefix, {{"text", body.dump()}, {"type", "application/json"}}, true);
  }
  std::vector<std::string> asked() const { return services.server.requests(); }

  // GoogleTest builds a new fixture object for each test, so routes and the request log do not
  // carry over.
  GeoServices services;
};

const json kFlemishHit = {
    {"LocationResult",
     {{{"FormattedAddress", "Kerkstraat 3, 9000 Gent"},
       {"Location", {{"Lat_WGS84", 51}, {"Lon_WGS84", 3.7}, {"X_Lambert72", 104000}, {"Y_Lambert72", 194000}}}}}}};

TEST_F(FetchTest, GeocodingStopsAtTheFirstRegionWithHits) {
  answer("/flanders/geolocation/", kFlemishHit);
  // The first region already has a hit, so the log must hold one request and none for Brussels or
  // the other countries. The limit 5 arrives as c=5.
  const auto hits =
      geocode_address("0.1.2", "Kerkstraat 3, 9000 Gent", guess_region_order("Kerkstraat 3, 9000 Gent"), 5);
  ASSERT_TRUE(hits) << hits.error().message();
  EXPECT_EQ(hits->size(), 1u);
  EXPECT_EQ(asked(),
            std::vector<std::string>{"https /flanders/geolocation/v4/Location?q=Kerkstraat%203%2C%209000%20Gent&c=5"});
}

TEST_F(FetchTest, BrusselsIsAskedTwiceWhenFlandersFindsNothing) {
  answer("/flanders/", {{"LocationResult", json::array()}});
  const json address = {{"street", {{"name", "Rue Neuve"}, {"postCode", "1000"}, {"municipality", "Bruxelles"}}}};
  const auto item = [&](double x, double y) {
    return json{{"score", 100}, {"adNc", "k"}, {"point", {{"x", x}, {"y", y}}}, {"address", address}};
  };
  // Without the prefix flag the whole path and query must match. The two routes differ in the
  // spatial reference: 31370 gives metres, 4326 gives degrees, and the shared key k joins them.
  services.server.route(
      "/brussels/localization/Rest/Localize/getaddresses?address=Rue%20Neuve&language=fr&spatialReference=31370",
      {{"text", json{{"result", {item(149000, 171000)}}}.dump()}});
  services.server.route(
      "/brussels/localization/Rest/Localize/getaddresses?address=Rue%20Neuve&language=fr&spatialReference=4326",
      {{"text", json{{"result", {item(4.35, 50.85)}}}.dump()}});
  // Flanders and the two Brussels calls make three requests; the Netherlands is not reached
  // because Brussels had a hit. The limit of 25 is lowered to 10 in the Flemish request.
  const auto hits = geocode_address("0.1.2", "Rue Neuve", {Region::BeFlanders, Region::Nl}, 25);
  ASSERT_TRUE(hits) << hits.error().message();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].label, "Rue Neuve, 1000 Bruxelles");
  EXPECT_EQ((*hits)[0].latitude, 50.85);
  EXPECT_EQ(asked().size(), 3u);
  EXPECT_TRUE(asked()[0].ends_with("&c=10"));
}

TEST_F(FetchTest, FailuresAreRememberedAndTheLastOneReturned) {
  services.server.route("/fr/", {{"text", "{not json"}}, true);
  answer("/nl-api/", {{"response", {{"docs", json::array()}}}});
  // Flanders and Brussels answer 404: every service failed or found nothing, and the French one failed last.
  const auto failed = geocode_address("0.1.2", "x", {Region::BeFlanders, Region::Nl, Region::Fr}, 5);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, GeoError::Kind::Answer);
  EXPECT_TRUE(failed.error().message().starts_with("unexpected answer: ")) << failed.error().message();
  EXPECT_NE(failed.error().message().find(" at line 1 column "), std::string::npos) << failed.error().message();
  // Two Brussels requests are not sent after the first failed.
  EXPECT_EQ(asked().size(), 4u);

  // Both services now answer properly but find nothing, and that is a success with an empty list,
  // not an error.
  answer("/fr/", {{"features", json::array()}});
  EXPECT_EQ(geocode_address("0.1.2", "x", {Region::Nl, Region::Fr}, 5).value().size(), 0u);
}

TEST_F(FetchTest, BadBoxesSendNothing) {
  // One centimetre over the 1000 m limit, with an acceptable height, so the width alone is at
  // fault.
  const SiteBox wide{0, 0, 1000.01, 10};
  EXPECT_EQ(fetch_parcels("0.1.2", Region::Fr, wide).error().message(), "bad request: area");
  EXPECT_EQ(fetch_buildings("0.1.2", Region::Nl, wide).error().message(), "bad request: area");
  EXPECT_EQ(fetch_height_grid("0.1.2", Region::Fr, false, std::nullopt, wide).error().message(), "bad request: area");
  EXPECT_EQ(fetch_photo("0.1.2", Region::Fr, wide, 10, 10).error().message(), "bad request: photo size");
  // The values just outside the accepted range of 1 to 4096 pixels; 4096 itself is accepted in the
  // photo test below.
  for (const std::uint32_t side : {0u, 4097u}) {
    EXPECT_EQ(fetch_photo("0.1.2", Region::Fr, {0, 0, 10, 10}, side, 10).error().message(), "bad request: photo size");
  }
  EXPECT_TRUE(asked().empty());
  // A base address of plain http is refused by the client.
  const auto plain = fetch_height_grid("0.1.2", Region::Nl, false, services.server.http_base() + "/nl", {0, 0, 10, 10});
  EXPECT_EQ(plain.error().kind, GeoError::Kind::Network);
  EXPECT_TRUE(asked().empty());
}

TEST_F(FetchTest, FlemishBuildingsWinOverBrusselsOnes) {
  // The ring is left open, without a repeated first point, and is still read as a building.
  const auto building = [](json properties, double x) {
    const json ring = {{x, 170000}, {x + 10, 170000}, {x + 10, 170010}, {x, 170010}};
    return json{{"properties", properties}, {"geometry", {{"type", "Polygon"}, {"coordinates", {ring}}}}};
  };
  answer("/flanders/GRB/", {{"features", {building({{"OIDN", 1}}, 150000)}}});
  answer(
      "/brussels-vector/",
      {{"features",
        {building({{"INSPIRE_ID", "databrussels.1"}}, 150001), building({{"INSPIRE_ID", "databrussels.2"}}, 150100)}}});
  const SiteBox box{149950, 169950, 150150, 170050};
  // The Flemish building spans x 150000 to 150010. The first Brussels one starts at 150001 and
  // covers nearly the same ground, so it is dropped; the second, 100 m further on, is kept after
  // the Flemish one.
  const auto buildings = fetch_buildings("0.1.2", Region::BeFlanders, box);
  ASSERT_TRUE(buildings) << buildings.error().message();
  ASSERT_EQ(buildings->size(), 2u);
  EXPECT_EQ((*buildings)[0].source, BuildingSource::Flanders);
  EXPECT_EQ((*buildings)[1].id, "");  // No identifier field: only the Brussels mark.
  EXPECT_EQ((*buildings)[1].source, BuildingSource::Brussels);

  // With the Flemish route gone, the Brussels answer alone is enough. The call fails only once
  // both registers do.
  services.server.clear_routes();
  answer("/brussels-vector/", {{"features", {building({}, 150000)}}});
  EXPECT_EQ(fetch_buildings("0.1.2", Region::BeFlanders, box).value().size(), 1u);
  services.server.clear_routes();
  EXPECT_EQ(fetch_buildings("0.1.2", Region::BeFlanders, box).error().kind, GeoError::Kind::Network);
}

TEST_F(FetchTest, PhotosMustBeImages) {
  // Four signature bytes and five of text make nine. They are no complete picture, yet they pass,
  // so the image is recognised without being decoded.
  services.server.add_file("photo.jpg", "\xFF\xD8\xFF\xE0 jpeg");
  services.server.route("/fr/wms-r/", {{"file", "photo.jpg"}}, true);
  EXPECT_EQ(fetch_photo("0.1.2", Region::Fr, {0, 0, 10, 10}, 4096, 4096).value().bytes.size(), 9u);
  // A service can report its own error as XML in a normal reply; that must become an error and not
  // be handed on as photo bytes.
  services.server.route("/fr/wms-r/", {{"text", "<ServiceExceptionReport/>"}, {"type", "text/xml"}}, true);
  EXPECT_EQ(fetch_photo("0.1.2", Region::Fr, {0, 0, 10, 10}, 16, 16).error().message(),
            "unexpected answer: the photo service did not send a PNG or JPEG image");
}

}  // namespace
}  // namespace qm::geo
