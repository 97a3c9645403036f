/*
 * Checks the parsers that turn map service answers into addresses, parcels and buildings. JSON is
 * built by hand in the shape each service uses, handed to a read function, and the returned
 * records are compared, so no request is sent. Unusable entries sit next to good ones, which lets
 * a single count or comparison show both what is dropped and what survives. The helpers for
 * polygons and squares supply the geometry for the parcel and building tests.
 */
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "geo/buildings.h"
#include "geo/geocode.h"
#include "geo/parcels.h"

namespace qm::geo {
namespace {

using nlohmann::json;

// Wraps one ring as GeoJSON wants it: coordinates is a list of rings, hence the extra braces
// around the ring. The points go in as given, so the caller repeats the first point to close the
// ring.
json polygon(std::vector<std::pair<double, double>> points) {
  json ring = json::array();
  for (const auto& [x, y] : points) ring.push_back({x, y});
  return {{"type", "Polygon"}, {"coordinates", {ring}}};
}

// Runs counter-clockwise from the lower left corner and ends on it again: five points for four
// corners. The readers drop the repeated point, so expected outlines list four.
json square(double x, double y, double side) {
  return polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
}

TEST(AddressAnswers, EachServiceReadsItsFields) {
  // The second place is dropped because its latitude is the text "51" and not a number. Its
  // missing address is not the reason: the globe test below keeps hits without one.
  const json flemish = {
      {"LocationResult",
       {{{"FormattedAddress", "Kerkstraat 3, 9000 Gent"},
         {"Location", {{"Lat_WGS84", 51.05}, {"Lon_WGS84", 3.72}, {"X_Lambert72", 104000.5}, {"Y_Lambert72", 194000}}}},
        {{"Location", {{"Lat_WGS84", "51"}, {"Lon_WGS84", 3.7}, {"X_Lambert72", 1}, {"Y_Lambert72", 2}}}}}}};
  EXPECT_EQ(read_flemish_hits(flemish),
            (std::vector<AddressHit>{{"Kerkstraat 3, 9000 Gent", 51.05, 3.72, 104000.5, 194000, Region::BeFlanders}}));

  // The points are written longitude first, so 4.89 52.37 must come out as latitude 52.37. A third
  // number, as in the 5 here, is ignored, while a point with a single number drops the whole
  // entry.
  const json dutch = {{"response",
                       {{"docs",
                         {{{"weergavenaam", "Damrak 1"},
                           {"centroide_ll", "POINT(4.89 52.37)"},
                           {"centroide_rd", "POINT(121000 487000 5)"}},
                          {{"centroide_ll", "POINT(4.89)"}, {"centroide_rd", "POINT(1 2)"}}}}}}};
  EXPECT_EQ(read_dutch_hits(dutch), (std::vector<AddressHit>{{"Damrak 1", 52.37, 4.89, 121000, 487000, Region::Nl}}));

  // Twelve features go in: one scored 0.49 and eleven scored 0.9. The low one is skipped and the
  // rest are cut to ten, so hit 0 comes first.
  json french = {{"features", json::array()}};
  const auto feature = [](double score, std::string label) {
    return json{{"properties", {{"score", score}, {"label", label}, {"x", 652000}, {"y", 6862000}}},
                {"geometry", {{"coordinates", {2.35, 48.86}}}}};
  };
  french["features"].push_back(feature(0.49, "low"));
  for (int i = 0; i < 11; ++i) french["features"].push_back(feature(0.9, "hit " + std::to_string(i)));
  const auto hits = read_french_hits(french);
  ASSERT_EQ(hits.size(), 10u);  // The low score does not count towards the ten.
  EXPECT_EQ(hits[0], (AddressHit{"hit 0", 48.86, 2.35, 652000, 6862000, Region::Fr}));

  const json address = {{"street", {{"name", " Rue Neuve "}, {"postCode", "1000"}, {"municipality", "Bruxelles"}}},
                        {"number", "12"}};
  // Brussels positions come in two answers, one in metres and one in degrees, joined on adNc. Only
  // b is in both with a full score, so it alone yields a hit; c scores 100 too but has no degrees
  // to go with it.
  const json grid = {{"result",
                      {{{"score", 79}, {"adNc", "a"}, {"point", {{"x", 1}, {"y", 2}}}, {"address", address}},
                       {{"score", 100}, {"adNc", "b"}, {"point", {{"x", 149000}, {"y", 171000}}}, {"address", address}},
                       {{"score", 100}, {"adNc", "c"}, {"point", {{"x", 1}, {"y", 2}}}, {"address", address}}}}};
  const json wgs84 = {{"result", {{{"adNc", "b"}, {"point", {{"x", 4.35}, {"y", 50.85}}}}}}};
  // The spaces around the street name are trimmed, x of the second answer becomes the longitude,
  // and the hit is filed under BeFlanders.
  EXPECT_EQ(
      read_brussels_hits(grid, wgs84),
      (std::vector<AddressHit>{{"Rue Neuve 12, 1000 Bruxelles", 50.85, 4.35, 149000, 171000, Region::BeFlanders}}));
  // An array where an object is expected gives an empty list, not an exception.
  EXPECT_TRUE(read_flemish_hits(json::array()).empty());
}

// Each lambda puts one latitude and longitude into an otherwise acceptable answer of its service,
// so the position alone decides whether the hit is kept.
TEST(AddressAnswers, EachServiceDropsAPlaceBeyondTheGlobe) {
  const auto flemish = [](double lat, double lon) {
    return read_flemish_hits(
        {{"LocationResult",
          {{{"Location", {{"Lat_WGS84", lat}, {"Lon_WGS84", lon}, {"X_Lambert72", 1}, {"Y_Lambert72", 2}}}}}}});
  };
  // The position travels as text here. The {} format writes the shortest digits that read back to
  // the same double, which is why the exact comparison below can hold.
  const auto dutch = [](double lat, double lon) {
    return read_dutch_hits(
        {{"response",
          {{"docs", {{{"centroide_ll", fmt::format("POINT({} {})", lon, lat)}, {"centroide_rd", "POINT(1 2)"}}}}}}});
  };
  const auto french = [](double lat, double lon) {
    return read_french_hits(
        {{"features",
          {{{"properties", {{"score", 0.9}, {"x", 1}, {"y", 2}}}, {"geometry", {{"coordinates", {lon, lat}}}}}}}});
  };
  const auto brussels = [](double lat, double lon) {
    return read_brussels_hits(
        {{"result", {{{"score", 100}, {"adNc", "a"}, {"point", {{"x", 1}, {"y", 2}}}, {"address", json::object()}}}}},
        {{"result", {{{"adNc", "a"}, {"point", {{"x", lon}, {"y", lat}}}}}}});
  };
  // The limits themselves belong to the globe: 90 and 180 are kept, 90.001 and 180.5 are not. The
  // huge values are finite numbers, so a check for infinity alone would let them through.
  const struct {
    double latitude, longitude;
    bool kept;
  } places[]{{90, 180, true}, {-90, -180, true}, {1e308, 3.7, false}, {90.001, 0, false},
             {-91, 0, false}, {0, 180.5, false}, {0, -1e300, false}};
  for (const auto& [latitude, longitude, kept] : places) {
    // The lambdas have four different types; std::function gives them one, which the braced list
    // needs.
    for (const auto& read :
         {std::function(flemish), std::function(dutch), std::function(french), std::function(brussels)}) {
      const std::vector<AddressHit> hits = read(latitude, longitude);
      EXPECT_EQ(hits.size(), kept ? 1u : 0u) << latitude << ", " << longitude;
      // EXPECT_EQ carries on after a failure, so the size is tested again before hits[0] is
      // touched.
      if (kept && hits.size() == 1) {
        EXPECT_EQ(hits[0].latitude, latitude);
        EXPECT_EQ(hits[0].longitude, longitude);
      }
    }
  }
}

TEST(ParcelAnswers, IdentifiersAndRings) {
  const auto feature = [](json properties, json geometry) {
    return json{{"properties", properties}, {"geometry", geometry}};
  };
  // Six features give four parcels. CAPAKEY wins over nationalCadastralRef, and the three Dutch
  // fields are joined with spaces. In the second ring the points with a text or a lone number are
  // skipped, leaving three corners. The MultiPolygon gives one parcel, from its first square. The
  // id 1.5 is no whole number and becomes empty, and the last two features have no ring of three
  // distinct points.
  const json answer = {
      {"features",
       {feature({{"CAPAKEY", "11001A0001/00A000"}, {"nationalCadastralRef", "x"}}, square(0, 0, 10)),
        feature({{"akr_kadastrale_gemeente_code_waarde", "AKR01"}, {"sectie", "A"}, {"perceelnummer", "1234"}},
                json{{"type", "Polygon"}, {"coordinates", {{{0, 0}, {"1", 0}, {5}, {4, 0}, {4, 3}, {0, 0}}}}}),
        feature({{"idu", 75101000}},
                {{"type", "MultiPolygon"},
                 {"coordinates", {square(0, 0, 1)["coordinates"], square(5, 5, 1)["coordinates"]}}}),
        feature({{"idu", 1.5}}, square(0, 0, 2)), feature({}, {{"type", "Point"}, {"coordinates", {0, 0}}}),
        feature({}, polygon({{0, 0}, {1, 0}, {0, 0}}))}}};
  const std::vector<Parcel> parcels = read_parcels(answer);
  ASSERT_EQ(parcels.size(), 4u);
  EXPECT_EQ(parcels[0].id, "11001A0001/00A000");
  EXPECT_EQ(parcels[1], (Parcel{"AKR01 A 1234", {{0, 0}, {4, 0}, {4, 3}}}));
  EXPECT_EQ(parcels[2], (Parcel{"75101000", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}));
  EXPECT_EQ(parcels[3].id, "");

  // The list is cut at 500 parcels, however many the answer holds.
  json many = {{"features", json::array()}};
  for (int i = 0; i < 800; ++i) many["features"].push_back(feature({}, square(i, 0, 1)));
  EXPECT_EQ(read_parcels(many).size(), 500u);
}

TEST(Parcels, PickAreaAndOutline) {
  const Parcel a{"a", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, b{"b", {{5, 5}, {15, 5}, {15, 15}, {5, 15}}};
  const std::vector<Parcel> both{a, b};
  // The squares overlap between 5 and 10, so (7, 7) lies in both and the earlier parcel wins. The
  // result points into the vector passed in, which must outlive it.
  EXPECT_EQ(first_parcel_containing(both, {7, 7}), &both[0]);
  EXPECT_EQ(first_parcel_containing(both, {12, 12}), &both[1]);
  EXPECT_EQ(first_parcel_containing(both, {30, 30}), nullptr);
  EXPECT_EQ(parcel_area(a), 100);
  // The same square listed clockwise: the area does not take a sign from the direction of the
  // ring.
  EXPECT_EQ(parcel_area({"", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}}), 100);

  // Two unit squares have eight edges, and the side they share is left out for both, which leaves
  // six. Moving the right square's corners by 0.0004 still counts as shared, while 0.002 does not,
  // so all eight remain.
  const auto edges_with_offset = [](double offset) {
    const Parcel left{"", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const Parcel right{"", {{1 + offset, 0}, {2, 0}, {2, 1}, {1 + offset, 1 + offset}}};
    return outline_edges({left, right}).size();
  };
  EXPECT_EQ(edges_with_offset(0), 6u);
  EXPECT_EQ(edges_with_offset(0.0004), 6u);
  EXPECT_EQ(edges_with_offset(0.002), 8u);
}

TEST(BuildingAnswers, StatusKindYearSourceAndParts) {
  const auto feature = [](json properties, json geometry = square(0, 0, 10)) {
    return json{{"properties", properties}, {"geometry", geometry}, {"id", "feature.7"}};
  };
  // Ten features give eight buildings: the two permits and the project are left out, and the
  // MultiPolygon counts twice, since here, unlike with parcels, each part becomes its own record.
  const json answer = {
      {"features",
       {feature({{"status", "Sloopvergunning verleend"}, {"identificatie", "1"}}),
        feature({{"status", "Bouwvergunning verleend"}, {"identificatie", "2"}}),
        feature({{"status", "Pand in gebruik"},
                 {"identificatie", "3"},
                 {"bouwjaar", 1930},
                 {"date_d_apparition", "1998-05-04"}}),
        feature({{"etat_de_l_objet", "En PROJET"}, {"cleabs", "BATIMENT1"}}),
        feature(
            {{"usage_1", "Annexe"}, {"hauteur", 4.5}, {"cleabs", "BATIMENT2"}, {"date_d_apparition", "1998-05-04"}}),
        feature({{"hauteur", 0.5}, {"cleabs", "BATIMENT3"}, {"date_d_apparition", "0998-05-04"}}),
        feature({{"hauteur", 350}, {"cleabs", "BATIMENT4"}, {"date_d_apparition", "199"}}),
        feature({{"LBLTYPE", "Hoofdgebouw"}, {"construction_legere", true}, {"OIDN", 123}},
                {{"type", "MultiPolygon"},
                 {"coordinates", {square(0, 0, 1)["coordinates"], square(5, 5, 1)["coordinates"]}}}),
        feature({{"INSPIRE_ID", "BE.databrussels.1"}}), feature({})}}};
  const std::vector<BuildingFootprint> read = read_buildings(answer);
  ASSERT_EQ(read.size(), 8u);
  const auto& in_use = read[0];
  EXPECT_EQ(in_use.id, "3");
  // Both a bouwjaar of 1930 and a date from 1998 are present; the bouwjaar wins.
  EXPECT_EQ(in_use.year, 1930);
  EXPECT_EQ(in_use.source, BuildingSource::Netherlands);
  EXPECT_EQ(read[1].kind, BuildingKind::Annex);
  EXPECT_EQ(read[1].height, 4.5);
  EXPECT_EQ(read[1].year, 1998);
  EXPECT_EQ(read[1].source, BuildingSource::France);
  // An implausible height (0.5 or 350) or an unusable date ("0998-05-04" or "199") clears that
  // field but keeps the building.
  EXPECT_EQ(read[2].height, std::nullopt);
  EXPECT_EQ(read[2].year, std::nullopt);
  EXPECT_EQ(read[3].height, std::nullopt);
  EXPECT_EQ(read[3].year, std::nullopt);
  // Both parts carry the number 123 as text. The Hoofdgebouw label outranks the light construction
  // mark, so they are main buildings.
  for (const auto* part : {&read[4], &read[5]}) {
    EXPECT_EQ(part->kind, BuildingKind::MainBuilding);
    EXPECT_EQ(part->source, BuildingSource::Flanders);
    EXPECT_EQ(part->id, "123");
  }
  EXPECT_EQ(read[5].outline.front(), (Vec2{5, 5}));
  EXPECT_EQ(read[6].source, BuildingSource::Brussels);
  // Without an identifier among the properties, the feature's own id is used.
  EXPECT_EQ(read[7].id, "feature.7");
  EXPECT_EQ(read[7].kind, BuildingKind::Unclassified);

  json many = {{"features", json::array()}};
  for (int i = 0; i < 3000; ++i) many["features"].push_back(feature({}, square(i, 0, 1)));
  EXPECT_EQ(read_buildings(many).size(), 2000u);
}

}  // namespace
}  // namespace qm::geo
