/*
 * Checks how `map_capture` arguments are read and how the site data is fetched, with a local
 * server answering for the map services. Values go through `read`, which gives checked arguments
 * or a refusal. The download tests set routes and environment variables first, then call
 * `download_site_data` and compare the data, the notes and the server's log of requests. A source
 * that fails leaves a note and does not stop the others.
 */
#include "engine/cmd/site_map/site_download.h"

#include <optional>

#include <gmock/gmock.h>

#include "base/tests/fixtures/scoped_variable.h"
#include "engine/tests/fixtures/test_session.h"
#include "geo/tests/fixtures/geo_services.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::AnyOf;
using testing::HasSubstr;

constexpr std::string_view kLead = "invalid parameters for `map_capture`: ";

EngineResult<MapCaptureArgs> read(const Json& values) {
  return read_map_capture_args(Args("map_capture", values, LengthUnit::Meter));
}

// Overwrites keys of a request that passes every check, so a row can break one value alone.
// `update` cannot take a key away, which is why rows about absent values spell out their whole
// object.
Json request_json(Json changes = Json::object()) {
  Json values = {{"region", "be-flanders"}, {"x", 150000}, {"y", 170000}, {"latitude", 50.8}, {"longitude", 4.3}};
  values.update(changes);
  return values;
}

// The first fault found decides the message: `{"x": 1}` lacks more than a region, yet only the
// region is named. With region, `x`, `y` and `latitude` given, `longitude` is the next one missed.
TEST(MapCaptureArgs, ReadAndCheckedInOrder) {
  const std::pair<Json, std::string> refusals[]{
      {{{"x", 1}}, "`region` (be-flanders, nl or fr) is required"},
      {{{"region", "Germany"}}, "unknown region `Germany` (be-flanders, nl or fr)"},
      {{{"region", "nl"}, {"x", 1}, {"y", 2}, {"latitude", 52}}, "`longitude` is required"},
      {request_json({{"latitude", 91}}), "`latitude` / `longitude` out of range"},
      {request_json({{"side", 5}}), "`side` must be 10…400 m"},
      {request_json({{"resolution", 2}}), "`resolution` must be 0.05…1 m per pixel"},
      {request_json({{"parcels", "57219C0833/02P102"}}), "`parcels` must be a list of at most 20 parcel ids"},
      {request_json({{"parcels", Json::array({1})}}), "`parcels` must be a list of parcel ids"},
      {request_json({{"parcels", Json(std::vector<std::string>(21, "p"))}}),
       "`parcels` must be a list of at most 20 parcel ids"},
      {request_json({{"x", 1e300}}), "`x` / `y` out of range"},
  };
  for (const auto& [values, message] : refusals) {
    const auto request = read(values);
    ASSERT_FALSE(request) << values.dump();
    EXPECT_EQ(request.error().message(), std::string(kLead) + message) << values.dump();
  }
  EXPECT_FALSE(read(request_json({{"side", "60"}})));  // The getter's own refusal.

  // What is let through: 400 is the largest side, the text "no" is not a boolean and leaves
  // `photo` on, null parcels become an empty list, and a label of 250 characters is cut to 200.
  const MapCaptureArgs request = read(request_json({{"side", 400},
                                                    {"photo", "no"},
                                                    {"trees", false},
                                                    {"parcels", nullptr},
                                                    {"label", std::string(250, 'a')}}))
                                     .value();
  EXPECT_EQ(request.side, 400);
  EXPECT_EQ(request.resolution, 0.1);
  EXPECT_TRUE(request.photo);
  EXPECT_FALSE(request.trees);
  EXPECT_FALSE(request.relief);
  EXPECT_TRUE(request.parcels.empty());
  EXPECT_EQ(request.label.size(), 200u);
  EXPECT_EQ(read(map_capture_args_json(request)).value(), request);
}

TEST(MapCaptureArgs, PhotoSizeAndHeightsBase) {
  const auto pixels = [](double side, double resolution) {
    return capture_photo_pixels({.side = side, .resolution = resolution});
  };
  // Side over resolution, held between 64 and 4096: 60 / 0.1 is 600, 10 / 1 is 10 and is raised to
  // 64, 400 / 0.05 is 8000 and is lowered to 4096.
  EXPECT_EQ(pixels(60, 0.1), 600u);
  EXPECT_EQ(pixels(10, 1), 64u);
  EXPECT_EQ(pixels(400, 0.05), 4096u);

  EXPECT_EQ(heights_service_base(geo::Region::Nl), std::nullopt);
  {
    // Both closing slashes are dropped before the region is added. France gets no base even with
    // the variable set.
    const ScopedVariable base("QUILLMERE_HEIGHTS_BASE", "https://relay.example/heights//");
    EXPECT_EQ(heights_service_base(geo::Region::Nl), "https://relay.example/heights/nl");
    EXPECT_EQ(heights_service_base(geo::Region::BeFlanders), "https://relay.example/heights/be-flanders");
    EXPECT_EQ(heights_service_base(geo::Region::Fr), std::nullopt);
  }
  const ScopedVariable plain("QUILLMERE_HEIGHTS_BASE", "http://relay.example");
  EXPECT_EQ(heights_service_base(geo::Region::Nl), std::nullopt);
}

class SiteDownloadTest : public testing::Test {
 protected:
  /// The Flemish height service answers a grid of 2×2 cells of 30 m holding 1, 2, 3 and 4, and only the heights are
  /// asked for.
  void serve_flemish_heights() {
    // The grid runs from (149970, 169970) to (150030, 170030), so its middle is the point (150000,
    // 170000) of `request_json`.
    services.server.add_file("grid.asc",
                             "ncols 2\nnrows 2\nxllcorner 149970\nyllcorner 169970\ncellsize 30\n1 2\n3 4\n");
    // The text grid becomes a GeoTIFF here, which needs GDAL's command line tool on the machine.
    // Its output is discarded, so the exit status alone tells of a failure.
    const std::string command = "gdal_translate -q -of GTiff -ot Float32 " + services.server.file_path("grid.asc") +
                                " " + services.server.file_path("grid.tif") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    services.server.route("/flanders/DHMV/wcs", {{"file", "grid.tif"}}, true);
    // With these off, the terrain heights are the only source left, so the relay tests can count
    // requests exactly.
    request.photo = request.parcel = request.buildings = request.trees = false;
  }

  MapCaptureArgs request = read(request_json()).value();
  GeoServices services;
};

TEST_F(SiteDownloadTest, EachFailedSourceIsANoteInOrder) {
  // No route answers: every service says 404.
  const SiteDownload download = download_site_data(request, "0.1.2");
  ASSERT_EQ(download.notes.size(), 5u);
  const char* prefixes[]{"aerial photo: network: ", "parcels: network: ", "heights: network: ",
                         "surface heights: network: ", "buildings: network: "};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(download.notes[i].starts_with(prefixes[i])) << download.notes[i];
  EXPECT_FALSE(download.photo || download.terrain || download.surface || download.buildings);
  EXPECT_EQ(download.request, request);
}

// With these four switched off nothing needs the surface heights, so one request goes out, for the
// terrain. No route is set: it fails, but the log still shows what was asked.
TEST_F(SiteDownloadTest, SurfaceHeightsOnlyWhereTheyAreUsed) {
  request.buildings = request.trees = request.photo = request.parcel = false;
  const SiteDownload download = download_site_data(request, "0.1.2");
  EXPECT_EQ(download.notes, std::vector<std::string>{download.notes.at(0)});
  EXPECT_TRUE(download.notes[0].starts_with("heights: "));
  ASSERT_EQ(services.server.requests().size(), 1u);
  EXPECT_TRUE(services.server.requests()[0].contains("COVERAGEID=DHMVII_DTM_1m"));
}

// The relay's certificate is for another name, so the connection fails before any request is read,
// and the heights come from the Flemish service itself. A detour that ends well leaves no note.
TEST_F(SiteDownloadTest, AnUnreachableRelayIsPassedBy) {
  serve_flemish_heights();
  const ScopedVariable relay("QUILLMERE_HEIGHTS_BASE", services.server.wrong_name_base() + "/relay");
  const SiteDownload download = download_site_data(request, "0.1.2");
  EXPECT_TRUE(download.notes.empty()) << download.notes.at(0);
  ASSERT_TRUE(download.terrain);
  EXPECT_EQ(download.terrain->heights, (std::vector<float>{1, 2, 3, 4}));
  // Nothing was read past the certificate for another name.
  EXPECT_EQ(services.server.requests().size(), 1u);
}

TEST_F(SiteDownloadTest, ARelayThatAnswersBadlyIsPassedByToo) {
  serve_flemish_heights();
  const ScopedVariable relay("QUILLMERE_HEIGHTS_BASE", services.server.https_base() + "/relay");
  const Json kinds[]{
      {{"do", "hang"}},
      {{"do", "garbage"}},
      {{"do", "half"}, {"size", 100000}},
      {{"do", "redirect"}, {"location", "{http}/flanders/DHMV/wcs"}},
      {{"size", (64 << 20) + 1}, {"do", "chunked"}},
  };
  for (const Json& kind : kinds) {
    SCOPED_TRACE(kind.dump());
    services.server.route("/relay/", kind, true);
    // The log must hold this round alone, or the count of two below would fail from the second
    // kind on.
    services.server.forget_requests();
    std::optional<ScopedVariable> quick;
    if (kind.value("do", "") == "hang") quick.emplace("QUILLMERE_HTTP_TIMEOUT", "2");
    const SiteDownload download = download_site_data(request, "0.1.2");
    EXPECT_TRUE(download.notes.empty()) << download.notes.at(0);
    ASSERT_TRUE(download.terrain);
    EXPECT_EQ(download.terrain->heights, (std::vector<float>{1, 2, 3, 4}));
    const std::vector<std::string> asked = services.server.requests();
    // One try at the relay, then one at the Flemish service. For the redirect this also shows that
    // its plain http target was not visited, since the second line starts with https.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].starts_with("https /relay/be-flanders")) << asked[0];
    EXPECT_TRUE(asked[1].starts_with("https /flanders/DHMV/wcs")) << asked[1];
  }
}

TEST_F(SiteDownloadTest, EveryKindOfBrokenAnswerIsANoteForEverySource) {
  services.server.add_file("exception.xml", "<ServiceExceptionReport><ServiceException/></ServiceExceptionReport>");
  // The expected text starts after the source's name, which differs from note to note. The XML
  // exception arrives whole and is refused for its content, so its note does not say "network".
  const std::pair<Json, std::string_view> kinds[]{
      {{{"do", "garbage"}}, ": network: "},
      {{{"do", "half"}, {"size", 100000}}, ": network: transfer closed with "},
      {{{"size", (64 << 20) + 1}}, ": network: the answer is longer than "},
      {{{"size", (64 << 20) + 1}, {"do", "chunked"}}, ": network: the answer is longer than "},
      {{{"status", 404}, {"text", "missing"}}, ": network: the server answered with status 404"},
      {{{"file", "exception.xml"}, {"type", "text/xml"}}, ": unexpected answer: "},
      {{{"do", "redirect"}, {"location", "{http}/elsewhere"}}, ": network: Protocol \"http\" not supported"},
  };
  for (const auto& [kind, why] : kinds) {
    services.server.clear_routes();
    services.server.forget_requests();
    services.server.route("/", kind, true);
    const SiteDownload download = download_site_data(request, "0.1.2");
    EXPECT_EQ(download.notes.size(), 5u) << kind.dump();
    for (const std::string& note : download.notes) EXPECT_THAT(note, HasSubstr(why)) << kind.dump();
    EXPECT_FALSE(download.photo || download.terrain || download.surface || download.buildings) << kind.dump();
    for (const std::string& line : services.server.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
  }
  // Sources that are asked elsewhere fail alone: here only the photo answers.
  services.server.clear_routes();
  // The eight bytes of the PNG signature are enough here for the answer to count as a photo.
  services.server.add_file("photo.png", "\x89PNG\r\n\x1a\n");
  services.server.route("/flanders/OMWRGBMRVL/", {{"file", "photo.png"}}, true);
  const SiteDownload download = download_site_data(request, "0.1.2");
  EXPECT_TRUE(download.photo);
  // Five sources less the photo. The order holds, so the parcels' note is now first.
  EXPECT_EQ(download.notes.size(), 4u);
  EXPECT_TRUE(download.notes[0].starts_with("parcels: ")) << download.notes[0];
}

// One source that hangs must not end the download: the later ones are still tried and leave their
// own notes.
TEST_F(SiteDownloadTest, HangsEndWithTheTimeOut) {
  services.server.route("/", {{"do", "hang"}}, true);
  const ScopedVariable timeout("QUILLMERE_HTTP_TIMEOUT", "1");
  const SiteDownload download = download_site_data(request, "0.1.2");
  EXPECT_EQ(download.notes.size(), 5u);
  for (const std::string& note : download.notes) {
    EXPECT_THAT(note, AnyOf(HasSubstr(": network: Operation timed out"), HasSubstr(": network: no answer within")));
  }
}

}  // namespace
}  // namespace qm
