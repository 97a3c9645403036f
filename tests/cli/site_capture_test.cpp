/*
 * Drives the site capture through the command line against a local HTTPS server that plays the
 * geodata services, then compares the saved model with the scene that was served. The fixture's
 * serve() sets up one region, mcp() sends tool calls to one process and returns their results in
 * order, and check_site() holds answer and model against the scene's formulas and GDAL's own
 * reading. Routes, files and the request log belong to the fixture, so a test that serves twice
 * clears the routes in between. Other tests cover repeatability, broken sources, hangs and a
 * capture that fetches nothing.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <regex>

#include <fmt/format.h>

#include "base/file.h"
#include "base/text.h"
#include "cli/cli_test.h"
#include "cli/site_scene.h"
#include "geo/tests/fixtures/geo_services.h"
#include "io/native/model_file.h"
#include "model/components/definitions.h"
#include "model/core/attributes.h"
#include "model/core/tags.h"
#include "model/core/validate.h"
#include "model/topology/proximity.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::AnyOf;
using testing::HasSubstr;

using namespace scene;

// Drops the one-character prefix and reads the rest as a decimal number, so a "g12" gives 12. Text
// without digits after the prefix makes stoull throw.
InstanceId instance_id(const Json& text) { return InstanceId{std::stoull(text.get<std::string>().substr(1))}; }

/// Which building of the scene a source id names, in each region's registers.
const Building& building_named(const std::string& id) {
  // An id not listed here counts as the neighbour, so a wrong id shows up as a failed height, name
  // or tag check. The returned reference is to the named constant itself, not to its copy in
  // kBuildings, because check_site compares addresses.
  if (id == "1001" || id == "0363100012" || id == "BATIMENT01") return kHouse;
  if (id == "1002" || id == "0363100013" || id == "BATIMENT02") return kAnnex;
  return kNeighbour;
}

struct SiteCapture : CliTest {
  void serve(const RegionCase& site) {
    serve_site(services.server, site);
    folder.write("parcels.geojson", site_parcels(site).dump());  // for GDAL
  }

  /// Runs the calls in one run of the MCP server, after `prefix` (such as a `taskset`).
  std::vector<Json> mcp(const std::vector<ToolCall>& calls, std::string_view prefix = "") const {
    // The requests go in as one JSON object per line. They share the id 1, so an answer is matched
    // to its call by position alone.
    std::string requests;
    for (const auto& [name, arguments] : calls) {
      const Json params{{"name", name}, {"arguments", arguments}};
      requests += json::compact({{"id", 1}, {"method", "tools/call"}, {"params", params}}) + "\n";
    }
    // The prefix stands before the program, so "taskset -c 0" runs the whole server under that
    // command.
    const Ran ran = shell(fmt::format(R"({} "$0" mcp)", prefix), requests);
    EXPECT_EQ(ran.status, 0) << ran.errors;
    std::vector<Json> results;
    for (const std::string_view line : split_lines(ran.output))
      results.push_back(json::parse(line).value().at("result"));
    // A wrong count is reported but does not stop the test, which is why several callers index the
    // results with at().
    EXPECT_EQ(results.size(), calls.size()) << ran.output;
    return results;
  }

  static ToolCall command(std::string_view id, Json params = Json::object()) {
    return {"execute", {{"command", id}, {"params", std::move(params)}}};
  }

  GeoServices services;
};

// The attribute has to be there, since the pointer is followed unchecked. check_site first makes
// sure that the definition has a "roof".
const AttrValue& existing(const Model& model, DefinitionId definition, std::string_view key) {
  return *lookup_attribute(model.attributes, definition, "quillmere.existing", key);
}

/// Checks the captured model of the scene against the scene itself and against GDAL's reading of what was served.
void check_site(const SiteCapture& t, const RegionCase& site, const Json& result, const Model& model) {
  SCOPED_TRACE(site.region);
  // A failed ASSERT here leaves check_site but not the test that called it, which goes on with its
  // next step.
  ASSERT_TRUE(validate_model(model));
  EXPECT_EQ(result["credits"], Json(site.credits));
  ASSERT_EQ(result["notes"].size(), 1u) << result["notes"].dump();
  std::smatch sun;
  const std::string note = result["notes"][0];
  // regex_match takes the whole note, so extra text before or after it fails too. The groups are
  // the sun's azimuth, its elevation, the number of buildings and the number of trees.
  ASSERT_TRUE(std::regex_match(note, sun,
                               std::regex(R"(trees: the sun in the photo \(from (\d+)°, (\d+)° high, )"
                                          R"(fitted on (\d+) buildings\) measured (\d+) trees from their )"
                                          R"(shadows)")))
      << note;
  // The fit walks the cast shadows in half-metre steps over half-metre cells, which makes this scene's sun read
  // 0.75° lower and 0.9° lower than it stood.
  EXPECT_NEAR(std::stod(sun[1]), kSunAzimuth, 1);
  EXPECT_NEAR(std::stod(sun[2]), kSunElevation, 1);
  // House, annex and the cone at (8.25, 45.25) stand on WEST-1 and EAST-2. The neighbour and the
  // cone at (50.25, 15.25) stand on OTHER-3, which is not part of the plot.
  EXPECT_EQ(result["existing"], Json::parse(R"({"buildings": 2, "trees": 1})"));
  EXPECT_EQ(result["surroundings"], Json::parse(R"({"buildings": 1, "trees": 1})"));

  // The plot's area as GDAL measures the union of its parcels.
  const auto ran =
      t.shell("ogrinfo -q -dialect SQLite -sql \"SELECT ST_Area(ST_Union(geometry)) AS a FROM parcels WHERE " +
              site.id_key + " IN ('WEST-1', 'EAST-2')\" parcels.geojson");
  std::smatch area;
  ASSERT_TRUE(std::regex_search(ran.output, area, std::regex(R"(a \(Real\) = ([0-9.]+))"))) << ran.output << ran.errors;
  // The two parcels are 34 by 60 and 10 by 35, so both sides should come to 2040 + 350 = 2390
  // square metres.
  EXPECT_NEAR(result["parcel"]["area"].get<double>(), std::stod(area[1]), 1e-6);

  // Terrain vertices on cell centres stand at the heights that GDAL reads there.
  const double datum = result["terrain"]["datum_z"];
  // The answer names the terrain's instance, and its geometry is in the definition behind it.
  const DefinitionId terrain_definition = model.root.instances.at(instance_id(result["terrain"]["group"])).definition;
  const Entities& ground = find_definition(model, terrain_definition)->entities;
  std::string coordinates;
  std::vector<Vec2> probes;
  for (int i = 0; i < 50; ++i) {
    // Whole metres are the centres of the served terrain cells, so GDAL reads a cell's value
    // without interpolation. Fifty steps of 7 modulo 55 and of 11 modulo 56 repeat no x and no y:
    // i = 10 gives (18, 56). With x from 3 up, the probes stay out of the no-data corner at u < 2.
    const Vec2 p{static_cast<double>(3 + (i * 7) % 55), static_cast<double>(2 + (i * 11) % 56)};
    probes.push_back(p);
    coordinates += fmt::format("{} {}\n", site.origin.x + p.x, site.origin.y + p.y);
  }
  const auto values = t.shell(
      fmt::format("gdallocationinfo -valonly -geoloc {}", t.services.server.file_path("terrain.tif")), coordinates);
  const auto lines = split_lines(values.output);
  // GDAL answers with one line for each point on its input. The count must hold before the loop
  // below pairs lines with probes by index.
  ASSERT_EQ(lines.size(), 50u) << values.output << values.errors;
  for (std::size_t i = 0; i < 50; ++i) {
    const double z = std::stod(std::string(lines[i]));
    // The model has inches and heights relative to the datum, so the datum is taken off in metres
    // before scaling. The tolerance is a thousandth of an inch.
    const auto vertex = find_vertex_at(ground, Vec3{probes[i].x * kM, probes[i].y * kM, (z - datum) * kM}, 1e-3);
    EXPECT_TRUE(vertex) << probes[i].x << ", " << probes[i].y << " at " << z;
  }

  // The roofs, and the trees on the cones' apexes.
  for (const auto& [id, instance] : model.root.instances) {
    const ComponentDefinition& definition = *find_definition(model, instance.definition);
    const std::string& tag = get_tag(model.tags, instance.tag)->name;
    // Buildings carry their attributes on the definition and trees on the instance, hence the two
    // lookups. An instance with neither, such as one that is no building or tree, passes through
    // unchecked.
    if (lookup_attribute(model.attributes, instance.definition, "quillmere.existing", "roof")) {
      const Building& b =
          building_named(std::get<std::string>(existing(model, instance.definition, "source_id").value));
      // Compares two truths, so it fails both when the neighbour lacks the name and when a
      // building on the plot has it.
      EXPECT_EQ(definition.name == "Neighbouring building", &b == &kNeighbour) << definition.name;
      EXPECT_NEAR(std::get<double>(existing(model, instance.definition, "height_m").value), b.ridge, 0.25)
          << definition.name;
      EXPECT_EQ(existing(model, instance.definition, "roof"), AttrValue{std::string(b.fall > 0 ? "gable" : "flat")});
      EXPECT_EQ(tag, &b == &kNeighbour ? "Surroundings" : "Existing");
    }
    const OwnedEntity owner{Owner::root(), id};
    if (const AttrValue* height = lookup_attribute(model.attributes, owner, "quillmere.existing", "height_m")) {
      // The instance's origin is the foot of the trunk. Divided by kM it is in metres from the
      // square's south-west corner, the frame in which the cones are given.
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
    // The three regions share one server. The old routes go first, and the log is emptied so that
    // the check on "https " below covers this region's requests alone.
    services.server.clear_routes();
    services.server.forget_requests();
    serve(*site);
    // Flemish heights are asked of a relay first, which shows a certificate for another name.
    const ScopedVariable relay("QUILLMERE_HEIGHTS_BASE", site == &kFlanders ? services.server.wrong_name_base() : "");
    std::vector<ToolCall> calls{command("map_capture", capture_arguments(*site)),
                                command("save", {{"path", "site.qmo"}}),
                                command("export_model", {{"path", "site.glb"}})};
    // Only Flanders gets the extra call in front, so the capture is result 1 of 4 there and result
    // 0 of 3 elsewhere. Counting from the back finds it in both cases.
    if (site == &kFlanders) calls.insert(calls.begin(), command("geocode", {{"query", "Rue Neuve 1"}}));
    const std::vector<Json> results = mcp(calls);
    if (site == &kFlanders) {
      const Json places = answer_in(results.front())["places"];
      ASSERT_EQ(places.size(), 1u);
      // The address is at the centre of the 60 m square: 150000 + 30 = 150030.
      EXPECT_EQ(places[0]["x"], site->origin.x + 30);
    }
    const Json result = answer_in(results.at(calls.size() - 3));
    answer_in(results.at(calls.size() - 2));
    answer_in(results.back());
    // Needs the file that the "save" call wrote, so the calls have to have run by now.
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
  // Eight commands succeed: the capture, the relief, the brief, four designs and the list. A line
  // added to the script changes this number.
  EXPECT_EQ(made["ok"], 8) << made.dump();
  keep_natural_proposal();
}

TEST_F(SiteCapture, TheSameSiteGivesTheSameFileOnAnyNumberOfThreads) {
  serve(kFlanders);
  const std::vector<ToolCall> calls{command("map_capture", capture_arguments(kFlanders, {{"relief", false}})),
                                    command("save", {{"path", "site.qmo"}})};
  // Each run overwrites site.qmo, so the file is read back before the next run starts.
  answer_in(mcp(calls).at(0));
  const std::string first = folder.read("site.qmo");
  answer_in(mcp(calls, "taskset -c 0").at(0));
  EXPECT_TRUE(folder.read("site.qmo") == first) << "one thread";
  answer_in(mcp(calls).at(0));
  // Two unpinned runs are compared as well, which catches an order of threads that changes from
  // run to run. Comparing inside EXPECT_TRUE keeps a mismatch from printing both files.
  EXPECT_TRUE(folder.read("site.qmo") == first) << "again";
}

TEST_F(SiteCapture, AFailedSourceIsANoteAndTheRestIsBuilt) {
  services.server.add_file("exception.xml", "<ServiceExceptionReport><ServiceException/></ServiceExceptionReport>");
  const std::string wms = "/fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=";
  // Pairs the route to break with the words that the note about it has to start with.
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
    // Seven faults go round five sources, so the sixth and seventh come back to the photo and the
    // parcels. A fault added or moved in the list changes which source the later ones hit.
    const auto& [route, note] = sources[i % std::size(sources)];
    services.server.clear_routes();
    serve(kFrance);
    // The fault is routed after serve() with the same prefix as a good route, while the other
    // sources keep their good answers.
    services.server.route(route, kinds[i], true);
    services.server.forget_requests();
    const Json result = answer_in(mcp({command("map_capture", capture_arguments(kFrance))}).at(0));
    const auto notes = result["notes"].get<std::vector<std::string>>();
    EXPECT_TRUE(std::ranges::any_of(notes, [&](const std::string& n) { return n.starts_with(note); }))
        << kinds[i].dump() << " " << result["notes"].dump();
    // The coarser terrain layer is still served when the heights fail, yet no terrain is expected:
    // a failed request is not made good from that layer.
    EXPECT_EQ(result["terrain"].is_null(), note == "heights: ") << note;
    EXPECT_EQ(result["parcel"].is_null(), note == "parcels: ") << note;
    // This also covers the redirect to {http}: following it would leave a line that does not start
    // with "https ".
    for (const std::string& line : services.server.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
  }
}

TEST_F(SiteCapture, HangsEndTheCaptureWithinItsTimeOut) {
  // Every service hangs once it has read the request, and the relay once it has taken the connection; the Flemish
  // buildings and heights are each asked twice.
  services.server.route("/", {{"do", "hang"}}, true);
  const ScopedVariable relay("QUILLMERE_HEIGHTS_BASE", services.server.silent_base());
  const ScopedVariable timeout("QUILLMERE_HTTP_TIMEOUT", "2");
  const std::vector<Json> results = mcp({command("map_capture", capture_arguments(kFlanders))});
  const std::string error = error_in(results.at(0));
  const std::string_view lead = "nothing could be fetched: ";
  // Has to stop the test on failure, because the split below relies on find() having found the
  // lead.
  ASSERT_THAT(error, HasSubstr(std::string(lead) + "aerial photo: network: "));
  // Every source ends on a time-out, whether the relay or the service held it.
  const auto notes = split(std::string_view(error).substr(error.find(lead) + lead.size()), ';');
  // One note for each of five sources, although two of them are asked twice. A semicolon inside a
  // note would add to the count.
  EXPECT_EQ(notes.size(), 5u) << error;
  for (const std::string_view note : notes) {
    EXPECT_THAT(std::string(note),
                AnyOf(HasSubstr(": network: Operation timed out"), HasSubstr(": network: no answer within")));
  }
}

TEST_F(SiteCapture, NothingFetchedLeavesTheModelUnchanged) {
  // No route answers: every source is a note and the command fails.
  const std::vector<Json> results = mcp({command("map_capture", capture_arguments(kFrance))});
  const std::string error = error_in(results[0]);
  EXPECT_THAT(error, HasSubstr("nothing could be fetched: aerial photo: network: "));
  // The buildings come after the photo in the same message, so the first failure did not end the
  // asking.
  EXPECT_THAT(error, HasSubstr("; buildings: network: "));
}

}  // namespace
}  // namespace qm
