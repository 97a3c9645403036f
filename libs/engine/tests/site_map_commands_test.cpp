/*
 * Runs the `geocode`, `parcel_at` and `map_capture` commands through a session, with a local
 * server answering for the map services. The tests look at both ends: the result or error text the
 * command gives, and the requests the server logged. Arguments are checked first, then the switch
 * for online services, and only then is anything sent. Neither a lookup nor a failed fetch may
 * change the model or its undo steps.
 */
#include <optional>

#include <gtest/gtest.h>

#include "base/tests/fixtures/scoped_variable.h"
#include "engine/tests/fixtures/test_session.h"
#include "geo/tests/fixtures/geo_services.h"

namespace qm {
namespace {

constexpr std::string_view kSwitchedOff =
    "online map services are turned off (Preferences \u25b8 Files \u25b8 Online map services)";

class SiteMapCommands : public testing::Test {
 protected:
  // The commands refuse to go online without this; the test of the switch turns it off again.
  SiteMapCommands() { s.online_services = true; }

  /// The error text that `command` gives for `arguments`, less the words around every refusal of arguments.
  std::string refusal(std::string_view command, const Json& arguments) {
    const std::string text = s.error(command, arguments);
    const std::string lead = fmt::format("invalid parameters for `{}`: ", command);
    EXPECT_TRUE(text.starts_with(lead)) << text;
    // `EXPECT_TRUE` does not stop on a wrong lead, and `substr` throws when it starts past the
    // end, so the start is held to the length of the text.
    return text.substr(std::min(lead.size(), text.size()));
  }

  GeoServices services;
  TestSession s;
};

TEST_F(SiteMapCommands, GeocodeAnswersPlacesInTheAskedRegion) {
  // The raw string needs its own delimiter because the answer contains `)"` after each point.
  services.server.route("/nl-api/bzk/locatieserver/", {{"text", R"j({"response": {"docs": [
      {"weergavenaam": "Damrak 1, 1012LG Amsterdam", "centroide_ll": "POINT(4.89 52.37)",
       "centroide_rd": "POINT(121500 487500)"}]}})j"}},
                        true);
  // The query is trimmed and a `max` of 0 is raised to one row. The service gives the longitude
  // first, "4.89 52.37", and the two must not be swapped in the result.
  EXPECT_EQ(s.run("geocode", {{"query", "  Damrak 1, 1012 LG Amsterdam "}, {"max", 0}}),
            Json::parse(R"({"places": [{"label": "Damrak 1, 1012LG Amsterdam", "region": "nl", "latitude": 52.37,
                "longitude": 4.89, "x": 121500.0, "y": 487500.0}]})"));
  EXPECT_EQ(services.server.requests().at(0),
            "https /nl-api/bzk/locatieserver/search/v3_1/free?q=Damrak%201%2C%201012%20LG%20Amsterdam&rows=1"
            "&fq=type:adres&fl=weergavenaam,centroide_ll,centroide_rd,type");
  // "Nederland" is accepted for `nl`, and 50 is lowered to ten rows. That this is entry 1 of the
  // log shows that the first call sent a single request.
  s.run("geocode", {{"query", "Damrak 1"}, {"region", "Nederland"}, {"max", 50}});
  EXPECT_TRUE(services.server.requests().at(1).contains("&rows=10&")) << services.server.requests().at(1);
  EXPECT_TRUE(s.undo.empty() && !s.modified);
}

TEST_F(SiteMapCommands, ArgumentsAndTheSwitchAreCheckedBeforeAnythingIsSent) {
  EXPECT_EQ(refusal("geocode", {{"query", "  "}}), "`query` (an address) is required");
  EXPECT_EQ(refusal("geocode", {{"query", "x"}, {"region", "Germany"}}),
            "unknown region `Germany` (be-flanders, nl or fr)");
  EXPECT_EQ(refusal("parcel_at", {}), "`region` (be-flanders, nl or fr) is required");
  EXPECT_EQ(refusal("parcel_at", {{"region", "fr"}, {"x", 1}}), "`x` and `y` are required");
  s.online_services = false;
  // With the switch off, a blank query is still refused as a blank query: arguments come before
  // the switch. The next call has sound arguments and so meets the switch.
  EXPECT_EQ(refusal("geocode", {{"query", " "}}), "`query` (an address) is required");
  EXPECT_EQ(refusal("geocode", {{"query", "Kerkstraat 3"}}), kSwitchedOff);
  EXPECT_EQ(refusal("parcel_at", {{"region", "be"}, {"x", 1}, {"y", 2}}), kSwitchedOff);
  const Json capture{{"region", "nl"}, {"x", 121500}, {"y", 487500}, {"latitude", 52.4}, {"longitude", 4.9}};
  EXPECT_EQ(refusal("map_capture", capture), kSwitchedOff);
  s.online_services = true;
  EXPECT_EQ(refusal("map_capture", {{"region", "nl"}, {"x", 121500}, {"y", 487500}}), "`latitude` is required");
  EXPECT_EQ(
      refusal("map_capture", {{"region", "nl"}, {"x", 1}, {"y", 2}, {"latitude", 52}, {"longitude", 5}, {"side", 500}}),
      "`side` must be 10…400 m");
  EXPECT_TRUE(services.server.requests().empty());
}

TEST_F(SiteMapCommands, ParcelAtPicksTheParcelThatHoldsThePoint) {
  services.server.route("/be-cadastre/", {{"text", R"({"features": [
      {"properties": {"CAPAKEY": "A"}, "geometry": {"type": "Polygon", "coordinates": [[[0,0],[10,0],[10,10],[0,10]]]}},
      {"properties": {"CAPAKEY": "B"}, "geometry": {"type": "Polygon", "coordinates": [[[10,0],[30,0],[30,10],[10,10]]]}}]})"}},
                        true);
  // The point (20, 5) lies in B, which measures 20 × 10 = 200. The side of 1000 is cut to 400, so
  // the box asked for reaches 200 each way: x from -180 to 220, y from -195 to 205.
  EXPECT_EQ(
      s.run("parcel_at", {{"region", "be-flanders"}, {"x", 20}, {"y", 5}, {"side", 1000}}),
      Json::parse(R"({"parcel": {"id": "B", "area": 200.0, "outline": [[10.0,0.0],[30.0,0.0],[30.0,10.0],[10.0,10.0]]},
                "parcels": 2})"));
  EXPECT_TRUE(services.server.requests().at(0).contains("geometry=-180.00,-195.00,220.00,205.00&"));
  // The server sends the same two parcels, but neither holds (50, 5), so the parcel is null and
  // not the nearest one. The side of 5 is raised to 10, hence 45 to 55.
  EXPECT_EQ(s.run("parcel_at", {{"region", "be-flanders"}, {"x", 50}, {"y", 5}, {"side", 5}})["parcel"], Json());
  EXPECT_TRUE(services.server.requests().at(1).contains("geometry=45.00,0.00,55.00,10.00&"));

  services.server.clear_routes();
  EXPECT_TRUE(refusal("parcel_at", {{"region", "fr"}, {"x", 1}, {"y", 2}}).starts_with("network: "));
}

TEST_F(SiteMapCommands, HostileAnswersAreNetworkErrorsAndChangeNothing) {
  const std::pair<Json, std::string_view> kinds[]{
      {{{"do", "hang"}}, "network: "},
      {{{"do", "garbage"}}, "network: "},
      {{{"do", "half"}, {"size", 100000}}, "network: transfer closed with "},
      {{{"do", "redirect"}, {"location", "{http}/elsewhere"}}, "network: Protocol \"http\" not supported"},
      // Over the caps of every source: 16 MiB for the places and parcels, 64 MiB for a capture's photo and heights.
      {{{"size", (64 << 20) + 1}, {"do", "chunked"}}, "network: the answer is longer than "},
  };
  // A capture that fetched nothing names its first source before the error.
  const struct {
    std::string_view command;
    Json arguments;
    std::string_view lead;
  } commands[]{
      {"geocode", {{"query", "1 rue de la Paix, 75002 Paris"}, {"region", "fr"}}, ""},
      {"parcel_at", {{"region", "fr"}, {"x", 652000}, {"y", 6862000}}, ""},
      {"map_capture",
       {{"region", "fr"}, {"x", 652000}, {"y", 6862000}, {"latitude", 48.87}, {"longitude", 2.33}, {"side", 20}},
       "nothing could be fetched: aerial photo: "},
  };
  // What the user had: a drawn face, one step of undo.
  s.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {100, 50}}});
  // A full copy, so that the comparison at the end covers the whole model and not just its
  // counters.
  const Model before = s.model;
  const std::size_t steps = s.undo.size();
  const std::uint64_t revision = s.model_revision;
  for (const auto& [kind, why] : kinds) {
    services.server.clear_routes();
    services.server.route("/", kind, true);
    // Only the hang waits out a short time: under load a handshake alone can take a second.
    std::optional<ScopedVariable> quick;
    if (kind.value("do", "") == "hang") quick.emplace("QUILLMERE_HTTP_TIMEOUT", "1");
    for (const auto& [command, arguments, lead] : commands) {
      const std::string error = refusal(command, arguments);
      const std::string start = std::string(lead) + std::string(why);
      // The error must go on after the expected start, so a bare "network: " with no reason behind
      // it fails.
      EXPECT_TRUE(error.starts_with(start) && error.size() > start.size()) << command << " " << kind << ": " << error;
    }
  }
  // A redirect that was followed would show up here as a plain http line.
  for (const std::string& line : services.server.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
  EXPECT_TRUE(s.model == before);
  EXPECT_EQ(s.undo.size(), steps);
  EXPECT_EQ(s.model_revision, revision);
}

}  // namespace
}  // namespace qm
