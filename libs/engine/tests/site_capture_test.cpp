/*
 * Builds a garden site from a download prepared in memory and checks the terrain, photo, plot,
 * buildings, trees, attributes and location that the capture leaves in the model. A download
 * carries the request it was made for, and the command uses it only if its own arguments ask for
 * the same, so both are read from the same JSON. The fixture hands over the download just before
 * each run, and the command takes it away again. Positions are in metres in the download and in
 * inches in the model, with heights measured from the ground at the address.
 */
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/cmd/site_map/site_build.h"
#include "engine/cmd/site_map/site_download.h"
#include "engine/cmd/site_map/site_existing.h"
#include "engine/tests/fixtures/test_session.h"
#include "geo/tests/fixtures/site_scenes.h"
#include "image/encode.h"
#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/view/units.h"

namespace qm {
namespace {

using geo::box_footprint;
using geo::grid_of;
using geo::inside;

// Multiplies metres into model units, or divides model units into metres.
constexpr double kM = kInchesPerMeter;
constexpr std::string_view kLead = "invalid parameters for `map_capture`: ";

/// The terrain rises 0.1 m a metre eastward from 10 m; the house stands 6 m above its lowest corner, a cone tree 10 m
/// high rises at (10.25, 45.25) and a slender one 16 m high at (50.25, 5.25).
double ground(double x, double) { return 10 + 0.1 * x; }

// The given changes replace or add to these values by key. The address is the middle of the
// square, so 30, 30 with a side of 60 spans 0 to 60 both ways.
Json capture_json(Json changes = Json::object()) {
  Json values = {
      {"region", "be-flanders"}, {"x", 30}, {"y", 30}, {"latitude", 50.8}, {"longitude", 4.3674866667}, {"side", 60},
      {"label", "Kerkstraat 3"}};
  values.update(changes);
  return values;
}

geo::Parcel parcel(std::string id, std::vector<Vec2> outline) { return {std::move(id), std::move(outline)}; }

/// A square of 60 m from the origin with a plot of two parcels, a house on it, a building beyond it and one whose
/// centre lies outside the square.
SiteDownload scene(const MapCaptureArgs& request) {
  SiteDownload download;
  // Kept with the data, so that the command can tell whether this download answers its own
  // request.
  download.request = request;
  download.terrain = grid_of(60, 0.5, ground);
  // The flat roof at 18 m is 6 m above the house's lowest corner, where the ground is 12 m. The
  // crowns are cones on top of the slope: 10 m high and falling 2.5 m a metre reaches the ground 4
  // m out, and 16 m high at 7 m a metre does so at about 2.3 m.
  download.surface = grid_of(60, 0.5, [](double x, double y) {
    if (inside(x, y, 20, 20, 30, 28)) return 18.0;
    // A round crown, and a slender one that is a columnar tree.
    return ground(x, y) +
           std::max({0.0, 10 - 2.5 * std::hypot(x - 10.25, y - 45.25), 16 - 7 * std::hypot(x - 50.25, y - 5.25)});
  });
  const auto building = [](geo::BuildingFootprint b, std::string id, geo::BuildingKind kind) {
    b.id = std::move(id), b.kind = kind, b.source = geo::BuildingSource::Flanders;
    return b;
  };
  // The house stands within parcel A. The centre of "next door" is at (50, 45), in none of the
  // three parcels, and that of "outside" is at (64, 64), beyond the square.
  download.buildings = {building(box_footprint(20, 20, 30, 28), "house", geo::BuildingKind::MainBuilding),
                        building(box_footprint(45, 40, 55, 50), "next door", geo::BuildingKind::Unclassified),
                        building(box_footprint(58, 58, 70, 70), "outside", geo::BuildingKind::Annex)};
  // A shares its lower right edge with B, so the plot's outline leaves it out.
  download.parcels = {parcel("A", {{0, 0}, {35, 0}, {35, 30}, {35, 60}, {0, 60}}),
                      parcel("B", {{35, 0}, {60, 0}, {60, 30}, {35, 30}}), parcel("C", {{35, 30}, {60, 30}, {60, 60}})};
  // One plain colour will do, since the tests look at the photo's size, place and file type but
  // not at its picture.
  const RgbaImage image = geo::photo_of(64, [](std::uint32_t, std::uint32_t) {
    return std::array<std::uint8_t, 3>{120, 140, 100};
  });
  download.photo = geo::Orthophoto{encode_image_png(image).value()};
  return download;
}

// Each test changes a copy of scene() and runs it through capture() or refusal(), then looks at
// the model in `s`.
struct SiteCapture : testing::Test {
  // Read by the command's own parser, so the request in the download gets the same defaults and
  // units as the one that the command makes.
  MapCaptureArgs request(Json changes = Json::object()) const {
    return read_map_capture_args(Args("map_capture", capture_json(std::move(changes)), LengthUnit::Meter)).value();
  }
  /// Runs the capture on a prepared download, with online services off.
  Json capture(const SiteDownload& download, Json changes = Json::object()) {
    // Has to be set for every run, because the command takes the download whether or not it
    // succeeds.
    s.prepared_site = std::make_shared<SiteDownload>(download);
    return s.run("map_capture", capture_json(std::move(changes)));
  }
  std::string refusal(const SiteDownload& download, Json changes = Json::object()) {
    s.prepared_site = std::make_shared<SiteDownload>(download);
    const std::string text = s.error("map_capture", capture_json(std::move(changes)));
    EXPECT_TRUE(text.starts_with(kLead)) << text;
    // Cuts off the common beginning of the message. The minimum keeps substr within a text that is
    // shorter than that.
    return text.substr(std::min(kLead.size(), text.size()));
  }
  // Null when the site has no such value, so a test that dereferences it expects it to be there.
  const AttrValue* site_value(std::string_view key) const {
    return lookup_attribute(s.model.attributes, WholeModel{}, "quillmere.site", key);
  }
  /// The root instances whose definition has the name, in id order.
  std::vector<InstanceId> named(std::string_view name) const {
    std::vector<InstanceId> found;
    for (const auto& [id, instance] : s.model.root.instances) {
      if (find_definition(s.model, instance.definition)->name == name) found.push_back(id);
    }
    return found;
  }
  std::string tag_of(InstanceId id) const { return get_tag(s.model.tags, s.model.root.instances.at(id).tag)->name; }

  TestSession s;
};

TEST_F(SiteCapture, BuildsTheWholeSiteInOneUndoStep) {
  const Model before = s.model;
  // The same changes go into the download's request and into the command. Parcel Z does not exist
  // and should give a note, not a refusal.
  const Json changes = {{"parcels", {"A", "B", "Z"}}, {"relief", true}};
  const Json result = capture(scene(request(changes)), changes);

  EXPECT_EQ(result["bbox"], Json::parse(R"({"min_x": 0.0, "min_y": 0.0, "max_x": 60.0, "max_y": 60.0})"));
  EXPECT_EQ(result["photo"], Json::parse(R"({"pixels": 600, "resolution": 0.1})"));
  const Json& terrain = result["terrain"];
  EXPECT_EQ(terrain["spacing"], 1.0);  // 60 m ÷ 150 is raised to a metre.
  // 60 by 60 squares of a metre, with two triangles each.
  EXPECT_EQ(terrain["faces"], 7200);
  // The ground at the address: 10 + 0.1 × 30 = 13 m. Heights in the model count from there.
  EXPECT_DOUBLE_EQ(terrain["datum_z"].get<double>(), 13);
  // The heights stand at the middle of cells of half a metre, so the first is at x = 0.25 and the
  // last at x = 59.75. The terrain does not go on rising to its very edge.
  EXPECT_NEAR(terrain["min_z"].get<double>(), 10.025 - 13, 1e-5);
  EXPECT_NEAR(terrain["max_z"].get<double>(), 15.975 - 13, 1e-5);
  EXPECT_EQ(result["parcel"]["id"], "A + B");
  // A is 35 by 60 and B is 25 by 30, together 2850 m².
  EXPECT_DOUBLE_EQ(result["parcel"]["area"].get<double>(), 35 * 60 + 25 * 30);
  // What lies in the plot is existing: the house and the tree in A, and the slender tree in B. The
  // building next door belongs to the surroundings, and the one with its centre outside the square
  // is left out.
  EXPECT_EQ(result["existing"], Json::parse(R"({"buildings": 1, "trees": 2})"));
  EXPECT_EQ(result["surroundings"], Json::parse(R"({"buildings": 1, "trees": 0})"));
  EXPECT_EQ(result["relief"], true);
  EXPECT_EQ(result["notes"], Json::array({"parcels: Z is not in the captured area"}));
  ASSERT_EQ(result["credits"].size(), 4u);
  EXPECT_TRUE(result["credits"][0].get<std::string>().starts_with("Orthofoto: "));
  EXPECT_TRUE(result["credits"][1].get<std::string>().starts_with("Hoogte: "));
  EXPECT_TRUE(result["credits"][2].get<std::string>().ends_with("; zonder garantie; bewerkt (omtrek, indicatief)"));
  EXPECT_TRUE(result["credits"][3].get<std::string>().starts_with("Gebouwen: Bron: Grootschalig"));

  const auto terrain_group = named("Site terrain");
  ASSERT_EQ(terrain_group.size(), 1u);
  for (const auto& [id, face] :
       find_definition(s.model, s.model.root.instances.at(terrain_group[0]).definition)->entities.faces) {
    ASSERT_GT(face.plane.normal.z, 0) << "the photo faces the sky";
  }

  // The house stands on its lowest corner, 1 m below the address, its flat roof 6 m up.
  const auto house = named("House");
  ASSERT_EQ(house.size(), 1u);
  EXPECT_EQ(tag_of(house[0]), "Existing");
  const ComponentInstance& placed = s.model.root.instances.at(house[0]);
  // The lowest corner is at x = 20, where the ground is 12 m, 1 m below the datum of 13.
  EXPECT_NEAR(mat4_transform_point(placed.transform, {0, 0, 0}).z, -1 * kM, 1e-6);
  const auto existing = [&](std::string_view key) {
    return *lookup_attribute(s.model.attributes, placed.definition, "quillmere.existing", key);
  };
  EXPECT_EQ(existing("kind"), AttrValue{std::string("main")});
  // Measured from the surface grid, hence the tolerance.
  EXPECT_NEAR(std::get<double>(existing("height_m").value), 6, 0.05);
  EXPECT_EQ(existing("height_measured"), AttrValue{true});
  EXPECT_EQ(existing("roof"), AttrValue{std::string("flat")});
  const auto next_door = named("Neighbouring building");
  ASSERT_EQ(next_door.size(), 1u);
  EXPECT_EQ(tag_of(next_door[0]), "Surroundings");
  const DefinitionId next_door_definition = s.model.root.instances.at(next_door[0]).definition;
  EXPECT_EQ(*lookup_attribute(s.model.attributes, next_door_definition, "quillmere.existing", "height_m"),
            AttrValue{6.0});  // Nothing raised stands there: the typical height of its kind.

  // The tree stands on the ground under its crown top, as an unknown tree of its measured size.
  std::optional<InstanceId> tree;
  // Trees carry their values on the instance, whereas buildings carry them on the definition. Both
  // trees match, and the loop keeps the last in id order, which the check of x below expects to be
  // the round one.
  for (const auto& [id, instance] : s.model.root.instances) {
    if (lookup_attribute(s.model.attributes, OwnedEntity{Owner::root(), id}, "quillmere.existing", "measured"))
      tree = id;
  }
  ASSERT_TRUE(tree);
  EXPECT_EQ(tag_of(*tree), "Existing");
  const OwnedEntity tree_owner{Owner::root(), *tree};
  EXPECT_EQ(*lookup_attribute(s.model.attributes, tree_owner, "quillmere.existing", "measured"),
            AttrValue{std::string("surface")});
  const Vec3 foot = mat4_transform_point(s.model.root.instances.at(*tree).transform, {0, 0, 0});
  // The crown's top is found on the grid of half a metre, so it may be off by as much as a cell.
  EXPECT_NEAR(foot.x / kM, 10.25, 0.5);
  // Compared with the ground at the place where the tree was put, not at the true top, so the foot
  // must fit the terrain exactly.
  EXPECT_NEAR(foot.z / kM, ground(foot.x / kM, 0) - 13, 1e-5);

  // The boundary runs 3 cm above the ground, without the edge that A and B share.
  const auto boundary = named("Plot boundary (indicative, cadastre)");
  ASSERT_EQ(boundary.size(), 1u);
  const Entities& lines = find_definition(s.model, s.model.root.instances.at(boundary[0]).definition)->entities;
  EXPECT_TRUE(lines.faces.empty());
  bool on_shared_edge = false, at_45 = false;
  for (const auto& [id, vertex] : lines.vertices) {
    const Vec3 p = vertex.position / kM;
    // The ends of the shared edge still belong to the outline, so only the points between them
    // count.
    on_shared_edge |= std::abs(p.x - 35) < 1e-9 && p.y > 0.5 && p.y < 29.5;
    // On the upper part of x = 35 A borders on C, which is not in the plot, so the line must be
    // there. The ground is 13.5 m there, which makes 13.5 - 13 + 0.03 = 0.53 m.
    if (std::abs(p.x - 35) < 1e-9 && std::abs(p.y - 45) < 1e-9) at_45 = std::abs(p.z - (13.5 - 13 + 0.03)) < 1e-5;
  }
  EXPECT_FALSE(on_shared_edge);
  EXPECT_TRUE(at_45);

  EXPECT_EQ(*site_value("crs"), AttrValue{std::string("EPSG:31370")});
  EXPECT_EQ(*site_value("datum_z"), AttrValue{13.0});
  EXPECT_EQ(*site_value("address_x"), AttrValue{30.0});
  EXPECT_EQ(s.model.rendering.location.north_angle, 0);
  EXPECT_TRUE(s.model.rendering.location.is_set);
  // The location is the model origin's: 30 m west and 30 m south of the address, which the Earth's mean sphere puts
  // some 42.4 m to the south-west.
  const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180; };
  // The distance is worked out with the haversine formula from the two pairs of degrees, so it
  // does not rest on the projection that the command used.
  const double lat0 = radians(50.8), lat1 = radians(s.model.rendering.location.latitude);
  const double across = radians(s.model.rendering.location.longitude - 4.3674866667);
  const double haversine =
      std::pow(std::sin((lat1 - lat0) / 2), 2) + std::cos(lat0) * std::cos(lat1) * std::pow(std::sin(across / 2), 2);
  EXPECT_NEAR(2 * 6'371'008.8 * std::asin(std::sqrt(haversine)), 30 * std::numbers::sqrt2, 0.2);
  const double bearing =
      std::atan2(std::sin(across) * std::cos(lat1),
                 std::cos(lat0) * std::sin(lat1) - std::sin(lat0) * std::cos(lat1) * std::cos(across));
  // Clockwise from north, -135 degrees is south-west. The distance alone would not tell a wrong
  // sign in either direction.
  EXPECT_NEAR(bearing * 180 / std::numbers::pi, -135, 0.3);
  EXPECT_EQ(s.model.camera.projection, Projection::Parallel);

  // The download fits its request, so the refusal comes from the site that is already in the
  // model.
  EXPECT_EQ(refusal(scene(request())),
            "this model already has a site from the map; start a New Garden to capture another");
  s.run("undo");
  // One undo is enough to take away all that was built, and the attributes, location and camera go
  // with it.
  EXPECT_TRUE(s.model == before);
}

TEST_F(SiteCapture, ByDefaultTheSiteEndsOnTheFlatPlan) {
  const Json result = capture(scene(request()));
  EXPECT_EQ(result["relief"], false);
  EXPECT_TRUE(s.model.ground);
  // Without parcel ids the plot is the parcel under the address.
  EXPECT_EQ(result["parcel"]["ids"], Json::array({"A"}));
  EXPECT_EQ(result["existing"]["buildings"], 1);
  EXPECT_EQ(result["surroundings"]["buildings"], 1);
}

TEST_F(SiteCapture, APhotoAloneLiesFlatOnTagSite) {
  SiteDownload download = scene(request());
  // Terrain, parcels and buildings are each optional, and what is left still counts as a site.
  download.terrain.reset();
  download.parcels.clear();
  download.buildings.reset();
  const RgbaImage image = geo::photo_of(64, [](std::uint32_t, std::uint32_t) {
    return std::array<std::uint8_t, 3>{90, 90, 90};
  });
  // The photo is a JPEG this time. The name of the texture image has to take its ending from the
  // data.
  download.photo = geo::Orthophoto{encode_image_jpeg(image, 90).value()};
  const Json result = capture(download);
  EXPECT_TRUE(result["terrain"].is_null() && result["parcel"].is_null());
  // Not asked for, but with no terrain there is no flat plan to end on.
  EXPECT_EQ(result["relief"], true);
  const auto photo = named("Site photo");
  ASSERT_EQ(photo.size(), 1u);
  EXPECT_EQ(tag_of(photo[0]), "Site");
  const Entities& flat = find_definition(s.model, s.model.root.instances.at(photo[0]).definition)->entities;
  ASSERT_EQ(flat.faces.size(), 1u);
  for (const auto& [id, face] : flat.faces) EXPECT_GT(face.plane.normal.z, 0) << "the photo faces the sky";
  ASSERT_EQ(flat.vertices.size(), 4u);
  for (const auto& [id, vertex] : flat.vertices) {
    // Together with the count of four this puts the corners on the square itself, in model units.
    EXPECT_TRUE(vertex.position.x == 0 || vertex.position.x == 60 * kM);
    EXPECT_TRUE(vertex.position.y == 0 || vertex.position.y == 60 * kM);
  }
  const auto material = find_material(s.model.materials, "Site photo");
  ASSERT_TRUE(material);
  EXPECT_EQ(material_by_id(s.model.materials, *material)->texture->image, "site-photo.jpg");
  // With no heights there is nothing to measure from, so the datum is zero.
  EXPECT_EQ(*site_value("datum_z"), AttrValue{0.0});
}

TEST_F(SiteCapture, TooFewHeightsGiveNoTerrainAndANote) {
  SiteDownload download = scene(request());
  for (std::size_t i = 0; i < download.terrain->heights.size(); ++i) {
    // The heights that are kept are still correct, so it is their number alone that rules out a
    // terrain.
    if (i % 6 != 0) download.terrain->heights[i] = NAN;  // A sixth of the cells hold a height.
  }
  const Json result = capture(download);
  EXPECT_TRUE(result["terrain"].is_null());
  EXPECT_EQ(result["notes"], Json::array({"heights: too few cells with data; no terrain built"}));
  // Only the terrain is given up; the photo is laid flat as it is when no heights came at all.
  EXPECT_EQ(named("Site photo").size(), 1u);
  EXPECT_EQ(*site_value("datum_z"), AttrValue{0.0});
  EXPECT_EQ(result["existing"]["trees"], 0);  // Trees need the terrain they stand on.
}

TEST_F(SiteCapture, WithoutHeightsTheFlatPhotoCanBeGradedButTheBrushSaysItCannotShapeIt) {
  SiteDownload download = scene(request());
  download.terrain.reset();
  ASSERT_TRUE(capture(download)["terrain"].is_null());
  // A terrace 8 m by 5 m raised 0.3 m holds 12 m³ of fill, and its batter some more.
  const Json terrace =
      s.run("garden_grade",
            {{"outline", {{10 * kM, 10 * kM, 0}, {18 * kM, 10 * kM, 0}, {18 * kM, 15 * kM, 0}, {10 * kM, 15 * kM, 0}}},
             {"dz", "0.3m"}});
  EXPECT_NEAR(terrace["pad_area_m2"].get<double>(), 40, 1e-9);
  EXPECT_GT(terrace["fill_m3"].get<double>(), 12);
  // The flat photo has corners only at its edge, so there is no point under the brush that could
  // be raised.
  EXPECT_EQ(s.error("garden_raise_lower", {{"path", {{40 * kM, 40 * kM, 0}}}}),
            "not allowed: the ground under the brush is too coarse to shape; add detail to it first");
}

TEST_F(SiteCapture, WhereTheHeightsHaveNoDataTheBoundaryAndTheHouseStayOnTheTerrain) {
  SiteDownload download = scene(request());
  // No heights north of 50 m nor around the house; the terrain is filled in there at the middle of the heights
  // that are known, which here lies 0.25 m below the address.
  download.terrain = grid_of(60, 0.5, [](double x, double y) {
    return y > 50 || inside(x, y, 18, 18, 32, 29) ? NAN : 10 + 0.1 * x + 0.05 * y;
  });
  capture(download, {{"relief", true}});
  const auto terrain = named("Site terrain");
  const auto boundary = named("Plot boundary (indicative, cadastre)");
  ASSERT_EQ(terrain.size(), 1u);
  ASSERT_EQ(boundary.size(), 1u);
  const auto entities_of = [&](InstanceId id) -> const Entities& {
    return find_definition(s.model, s.model.root.instances.at(id).definition)->entities;
  };
  // The terrain's corners lie on every whole metre, and so do the boundary's.
  std::map<std::pair<long, long>, double> ground;
  for (const auto& [id, vertex] : entities_of(terrain[0]).vertices) {
    ground[{std::lround(vertex.position.x / kM), std::lround(vertex.position.y / kM)}] = vertex.position.z / kM;
  }
  const auto ground_at = [&](double x, double y) {
    const auto corner = ground.find({std::lround(x), std::lround(y)});
    // No number is near NAN, so a boundary point without a terrain corner fails the check below.
    return corner == ground.end() ? NAN : corner->second;
  };
  std::size_t in_the_gap = 0;
  for (const auto& [id, vertex] : entities_of(boundary[0]).vertices) {
    const Vec3 p = vertex.position / kM;
    EXPECT_NEAR(p.z - ground_at(p.x, p.y), 0.03, 1e-6) << p.x << ", " << p.y;
    // Adds one for each point north of 50 m. The number is checked afterwards, because the loop
    // would also pass if the boundary had no points in the gap.
    in_the_gap += p.y > 50;
  }
  EXPECT_GT(in_the_gap, 30u);

  const auto house = named("House");
  ASSERT_EQ(house.size(), 1u);
  const double house_base = mat4_transform_point(s.model.root.instances.at(house[0]).transform, {0, 0, 0}).z / kM;
  // The gap around the house is filled in level, so its middle at (25, 24) has the same height as
  // its corners.
  EXPECT_NEAR(house_base, ground_at(25, 24), 1e-6);
  // The filled ground is 0.25 m below the datum. A house that had fallen back to the datum itself
  // would be at 0 and fail here.
  EXPECT_LT(house_base, -0.2);
}

TEST_F(SiteCapture, RefusalsLeaveTheModelAsItWas) {
  SiteDownload empty;
  empty.request = request();
  // When nothing usable came, the notes become the reason, joined with semicolons.
  empty.notes = {"aerial photo: network: x", "heights: bad request: y"};
  EXPECT_EQ(refusal(empty), "nothing could be fetched: aerial photo: network: x; heights: bad request: y");
  empty.buildings = scene(request()).buildings;  // Buildings alone are not a site.
  EXPECT_TRUE(refusal(empty).starts_with("nothing could be fetched: "));

  SiteDownload broken = scene(request());
  // Starts like a PNG but ends after four bytes, so it fails only when the picture is read.
  broken.photo = geo::Orthophoto{Bytes{0x89, 'P', 'N', 'G'}};
  // Each call of refusal() hands over the download again, so the text printed on a failure comes
  // from a fresh run.
  EXPECT_TRUE(refusal(broken).starts_with("aerial photo: ")) << refusal(broken);
  EXPECT_FALSE(s.prepared_site);  // Taken, and dropped, by the command.
}

TEST_F(SiteCapture, APreparedDownloadServesOnlyItsOwnRequest) {
  const SiteDownload download = scene(request());
  // Within a micrometre it is the same place; what only the build reads may differ.
  EXPECT_EQ(capture(download, {{"x", 30.0000005}, {"label", "elsewhere"}, {"relief", true}})["region"], "be-flanders");
  // Needed because a model that has a site refuses another one before it looks at the download.
  s.run("undo");
  // Ten micrometres off is another place. The download is then passed over and the command turns
  // to the online services, which are off in the tests.
  EXPECT_EQ(refusal(download, {{"x", 30.00001}}),
            "online map services are turned off (Preferences \u25b8 Files \u25b8 Online map services)");
  // Whether trees are wanted is part of what was downloaded, so a change in it makes the request
  // another one.
  EXPECT_EQ(refusal(download, {{"trees", false}}),
            "online map services are turned off (Preferences \u25b8 Files \u25b8 Online map services)");
}

TEST(SiteHelpers, ProfilesRunThreeCentimetresAboveTheGround) {
  // Takes metres and gives the height in model units.
  const auto slope = [](Vec2 at) { return 0.1 * at.x * kM; };
  // The line from x = 0.5 to 8.5 is cut into four steps of 2 m. The start is left out and the end
  // is included, so the points are at 2.5, 4.5, 6.5 and 8.5, and outlines can be joined from such
  // pieces without doubling a corner.
  const auto points = terrain_profile_points({0.5, 5}, {8.5, 5}, 4, {0, 0}, slope, 1, 4);
  ASSERT_EQ(points.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = 2.5 + 2.0 * static_cast<double>(i);
    EXPECT_NEAR(points[i].x, x * kM, 1e-9);
    EXPECT_NEAR(points[i].z, (0.1 * x + 0.03) * kM, 1e-9);
  }

  // Only the first two count: they lie on opposite corners of the box, and its border belongs to
  // it. The others fail by not coming from a shadow, by having no valid x, and by being a
  // millimetre outside.
  const std::vector<geo::CanopyTree> trees{{.x = 0, .y = 0, .from_shadow = true},
                                           {.x = 10, .y = 10, .from_shadow = true},
                                           {.x = 5, .y = 5, .from_shadow = false},
                                           {.x = NAN, .y = 5, .from_shadow = true},
                                           {.x = 10.001, .y = 5, .from_shadow = true}};
  EXPECT_EQ(count_measured_trees(trees, {0, 0, 10, 10}), 2u);
}

}  // namespace
}  // namespace qm
