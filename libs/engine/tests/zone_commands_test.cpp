/*
 * Exercises garden zones: outlines given a kind, drawn as flat or draped groups, listed with their
 * areas, edited, and turned into garden areas such as patios and paths. Most tests make zones with
 * `garden_zone`, take the group id from the answer and use it to look up the instance and its
 * definition in the model. Coordinates are inches, while reported areas are square metres. The
 * last test reaches the same result through the interactive tool, with typing, clicks and Enter.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/tests/command_expectations.h"
#include "engine/tests/fixtures/test_session.h"
#include "engine/tool_input.h"
#include "json/json.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/core/tags.h"
#include "model/garden/zones.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr double kMetre = kInchesPerMeter;

// Corners run counter-clockwise seen from above, and the first is not repeated at the end.
Json square(double x, double y, double side, double z = 0) {
  return {{x, y, z}, {x + side, y, z}, {x + side, y + side, z}, {x, y + side, z}};
}

InstanceId instance_of(const Json& group) { return TestSession::id<InstanceId>(group); }

// Looks only among the instances at the root, and expects the group to exist. The result refers
// into the session's model, so look it up again after a command that may change it.
const ComponentDefinition& definition_of(const TestSession& s, const Json& group) {
  return *find_definition(s.model, s.model.root.instances.at(instance_of(group)).definition);
}

// Writes the placement straight into the model, so a test can stretch or turn a group without a
// command for it.
void set_transform(TestSession& s, const Json& group, const Mat4& transform) {
  model_mut(s).root.instances.at_mut(instance_of(group)).transform = transform;
}

// Runs the list command anew at each call and keeps its order, so changed placements and sorting
// both show.
std::vector<double> listed_areas(TestSession& s) {
  std::vector<double> areas;
  const Json listed = s.run("zone_list");
  for (const Json& zone : listed["zones"]) areas.push_back(zone["area_m2"].get<double>());
  return areas;
}

TEST(ZoneCommands, AZoneWithoutTerrainLiesFlatAboveItsOutline) {
  TestSession s;
  // The outline lies at z = 20 and is 10 m on a side, hence 100 m². The drawn surface is expected
  // 3 cm above the outline, on every vertex.
  const Json made = s.run("garden_zone", {{"outline", square(0, 0, 10 * kMetre, 20)}, {"kind", "Kitchen garden"}});
  EXPECT_EQ(made["kind"], "kitchen");
  EXPECT_EQ(made["name"], "Kitchen garden");
  EXPECT_NEAR(made["area_m2"].get<double>(), 100, 1e-9);

  const ComponentDefinition& zone = definition_of(s, made["group"]);
  const ZoneInfo& info = std::get<ZoneInfo>(zone.garden.value());
  EXPECT_EQ(info.zone_kind, ZoneKind::Kitchen);
  EXPECT_EQ(info.outline.size(), 4);
  ASSERT_FALSE(zone.entities.faces.empty());
  for (const auto& [id, vertex] : zone.entities.vertices) EXPECT_NEAR(vertex.position.z, 20 + 0.03 * kMetre, 1e-9);

  const MaterialId material = find_material(s.model.materials, "Zone: Kitchen garden").value();
  EXPECT_EQ(material_by_id(s.model.materials, material)->color, (Rgba8{0xe0, 0xc8, 0x3c, 255}));
  // Transparency is kept in the material's own alpha, while the alpha byte of its colour stays
  // 255.
  EXPECT_NEAR(material_by_id(s.model.materials, material)->alpha, 120 / 255.0, 1e-6);
  const TagId zones = find_tag(s.model.tags, "Zones").value();
  EXPECT_EQ(get_tag(s.model.tags, zones)->color, (Rgba8{0xe6, 0xc8, 0x5a, 255}));
  EXPECT_EQ(s.model.root.instances.at(instance_of(made["group"])).tag, zones);
  // Both sides carry the material, so the zone looks the same from below.
  for (const auto& [id, face] : zone.entities.faces) {
    EXPECT_EQ(face.attrs.front_material, material);
    EXPECT_EQ(face.attrs.back_material, material);
  }
  EXPECT_THAT(s.selection.ids(), ElementsAre(EntityId{instance_of(made["group"])}));

  // The next zone is of the same kind unless it says otherwise; a blank name is the kind's.
  const Json next = s.run("garden_zone", {{"outline", square(500, 0, 100)}, {"name", "   "}});
  EXPECT_EQ(next["kind"], "kitchen");
  EXPECT_EQ(next["name"], "Kitchen garden");
}

TEST(ZoneCommands, AZoneIsDrapedOnTheTerrainBelowAndMeasuredInTheWorld) {
  TestSession s;
  const Json terrain = s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {1000, 1000}}, {"spacing", 100}});
  // Stretched along x: the zone's 100 by 100 is 50 by 100 in the terrain's own frame, and still 10,000 in².
  set_transform(s, terrain["group"], mat4_translation({0, 0, 30}) * mat4_scale({2, 1, 1}));
  // The outline is given in world inches but stored in the terrain's frame, whose placement the
  // zone's group shares. That is why `plan_area` is 5000 while the reported area is 10,000 in², or
  // 6.4516 m².
  const Json made = s.run("garden_zone", {{"outline", square(200, 200, 100)}, {"kind", "lawn"}});
  EXPECT_NEAR(made["area_m2"].get<double>(), 10'000 / 1550.0031000062002, 1e-9);
  EXPECT_EQ(s.model.root.instances.at(instance_of(made["group"])).transform,
            s.model.root.instances.at(instance_of(terrain["group"])).transform);
  const ZoneInfo& info = std::get<ZoneInfo>(definition_of(s, made["group"]).garden.value());
  EXPECT_NEAR(info.plan_area, 5000, 1e-6);
  EXPECT_NEAR(s.run("zone_list")["total_m2"].get<double>(), 10'000 / 1550.0031000062002, 1e-9);
}

TEST(ZoneCommands, AnAreaFollowsHowThePlacementScalesThePlan) {
  TestSession s;
  // An outline of exactly 1 m² makes each expected area equal to the factor by which the placement
  // scales the plan: 2 * 2 = 4 for the first row, 3 for the turned one, and 1 for a stretch along
  // z alone, which leaves the plan as it is.
  const Json made = s.run("garden_zone", {{"outline", square(0, 0, kMetre)}});
  const struct {
    Mat4 transform;
    double area;
  } placements[]{
      {mat4_scale({2, 2, 2}), 4}, {mat4_scale({2, 1, 1}), 2},
      {mat4_scale({1, 2, 1}), 2}, {mat4_rotation(kUnitZ, 0.7).value() * mat4_scale({1, 3, 1}), 3},
      {mat4_scale({1, 1, 5}), 1},
  };
  for (const auto& [transform, area] : placements) {
    set_transform(s, made["group"], transform);
    EXPECT_THAT(listed_areas(s), ElementsAre(testing::DoubleNear(area, 1e-9)));
    // The model function and the command must agree, and both must follow the current placement
    // and not the area at creation.
    const std::optional<ZoneEntry> entry = zone_entry(s.model, s.model.root.instances.at(instance_of(made["group"])));
    ASSERT_TRUE(entry);
    EXPECT_NEAR(entry->area_m2, area, 1e-9);
  }
}

TEST(ZoneCommands, TheListIsLargestFirstAndKeepsTiesInIdOrder) {
  TestSession s;
  EXPECT_EQ(s.run("zone_list"), json::parse(R"({"total_m2": 0, "zones": []})").value());
  // A and C are 10,000 in² each and B is 40,000, so B comes first and the total is 60,000. C was
  // made after A and must stay behind it.
  const Json small = s.run("garden_zone", {{"outline", square(0, 0, 100)}, {"name", "A"}});
  const Json large = s.run("garden_zone", {{"outline", square(200, 0, 200)}, {"name", "B"}, {"kind", "play"}});
  const Json tie = s.run("garden_zone", {{"outline", square(500, 0, 100)}, {"name", "C"}});
  const Json listed = s.run("zone_list");
  ASSERT_EQ(listed["zones"].size(), 3);
  EXPECT_EQ(listed["zones"][0]["id"], large["group"]);
  EXPECT_EQ(listed["zones"][0]["color"], "#e86f8c");
  EXPECT_EQ(listed["zones"][1]["id"], small["group"]);
  EXPECT_EQ(listed["zones"][2]["id"], tie["group"]);
  EXPECT_NEAR(listed["total_m2"].get<double>(), 60'000 / 1550.0031000062002, 1e-9);
}

TEST(ZoneCommands, EditingTheKindRepaintsAndRenamesOnlyAKindName) {
  TestSession s;
  // This zone gets its name from its kind, so a new kind renames it. The one called "Front" was
  // named by hand and keeps its name when its kind changes.
  const Json lawn = s.run("garden_zone", {{"outline", square(0, 0, 100)}, {"kind", "lawn"}});
  const Json front = s.run("garden_zone", {{"outline", square(200, 0, 100)}, {"kind", "lawn"}, {"name", "Front"}});
  const Json edited = s.run("zone_edit", {{"id", lawn["group"]}, {"kind", "terrace"}});
  EXPECT_EQ(edited["name"], "Terrace");
  EXPECT_EQ(edited["kind"], "terrace");
  EXPECT_EQ(edited["color"], "#d9a46a");
  const MaterialId terrace = find_material(s.model.materials, "Zone: Terrace").value();
  for (const auto& [id, face] : definition_of(s, lawn["group"]).entities.faces) {
    EXPECT_EQ(face.attrs.front_material, terrace);
    EXPECT_EQ(face.attrs.back_material, terrace);
  }
  // With no id, `zone_edit` works on the selected zone.
  s.run("select", {{"ids", {front["group"]}}});
  EXPECT_EQ(s.run("zone_edit", {{"kind", "terrace"}})["name"], "Front");
  EXPECT_EQ(s.run("zone_edit", {{"name", "  Back  "}})["name"], "Back");
}

TEST(ZoneCommands, AZoneBecomesItsUsualGardenAreaOrGoesWithIt) {
  TestSession s;
  s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {1000, 1000}}, {"spacing", 100}});
  const Json zone = s.run("garden_zone", {{"outline", square(100, 100, kMetre)}, {"kind", "terrace"}});
  // No type is given, so a terrace becomes a patio. The zone is kept by default, is named in the
  // answer, and passes its name on to the new area.
  const Json patio = s.run("zone_to_area", {{"id", zone["group"]}, {"thickness", 4}});
  EXPECT_EQ(patio["type"], "patio");
  EXPECT_EQ(patio["zone"], zone["group"]);
  EXPECT_NEAR(patio["plan_area_m2"].get<double>(), 1, 1e-9);
  EXPECT_EQ(definition_of(s, patio["group"]).name, "Terrace");

  const std::size_t before = s.model.root.instances.size();
  // Saved now because the instance that leads to the definition is gone after the next command.
  const DefinitionId zone_definition = s.model.root.instances.at(instance_of(zone["group"])).definition;
  // An explicit type overrides the usual one. With `keep` false the zone is removed as the path is
  // added, so the number of instances is unchanged and the answer's `zone` is null.
  const Json path = s.run("zone_to_area", {{"id", zone["group"]}, {"type", "path"}, {"keep", false}, {"name", "Way"}});
  EXPECT_EQ(path["zone"], nullptr);
  EXPECT_EQ(definition_of(s, path["group"]).name, "Way");
  EXPECT_FALSE(s.model.root.instances.contains(instance_of(zone["group"])));
  EXPECT_EQ(s.model.root.instances.size(), before);
  // The zone that went leaves nothing of its own in the model, or in its file.
  EXPECT_FALSE(s.model.definitions.contains(zone_definition));
  // One undo must take back both halves, restoring the zone with its definition and removing the
  // path.
  s.run("undo");
  EXPECT_TRUE(s.model.root.instances.contains(instance_of(zone["group"])));
  EXPECT_TRUE(s.model.definitions.contains(zone_definition));
  EXPECT_FALSE(s.model.root.instances.contains(instance_of(path["group"])));
}

TEST(ZoneCommands, RefuseWhatIsNoZoneOrNoKind) {
  TestSession s;
  const Json play = s.run("garden_zone", {{"outline", square(0, 0, 100)}, {"kind", "play"}});
  const Json other = s.run("garden_zone", {{"outline", square(200, 0, 100)}, {"kind", "other"}});
  const std::string play_id = play["group"].get<std::string>(), other_id = other["group"].get<std::string>();
  // Making a zone selects it, so without this the `zone_edit` call with no id would find one and
  // not be refused.
  s.run("select", {{"ids", Json::array()}});
  const std::size_t instances = s.model.root.instances.size();
  expect_refusals(
      s,
      {
          {"garden_zone", R"({"outline": [[0,0,0],[10,0,0],[10,10,0]], "kind": "pond"})",
           R"(unknown zone kind "pond" (lawn, terrace, planting, kitchen, play, water, path, utility, wild, other))"},
          {"garden_zone", R"({"outline": [[0,0,0],[10,0,0],[20,0,0]], "kind": "water"})",
           "the outline has no area in plan"},
          {"zone_edit", R"({"id": "e5"})", "not a zone"},
          {"zone_edit", R"({"id": "d5"})", R"(`id`: "d5" is not an entity id)"},
          {"zone_edit", R"({"id": 5})", "`id`: 5 is not an entity id"},
          {"zone_edit", R"({})", "`id` is required (or select one zone)"},
          {"zone_edit", R"({"id": ")" + play_id + R"(", "name": "  "})", "`name` must not be empty"},
          {"zone_to_area", R"({"id": ")" + play_id + R"("})", "a play zone has no usual area: give `type`"},
          {"zone_to_area", R"({"id": ")" + other_id + R"("})", "a zone zone has no usual area: give `type`"},
          {"zone_to_area", R"({"id": ")" + other_id + R"(", "type": "moat"})", R"(unknown area type "moat")"},
      });
  EXPECT_EQ(s.model.root.instances.size(), instances);
  // The outline refused above was of kind water, and its three points lie on one line. Its
  // material must not exist, which shows that the outline is checked before any material is made.
  EXPECT_FALSE(find_material(s.model.materials, "Zone: Water"));
}

TEST(ZoneTool, TakesWhatTheZoneIsForAndKeepsItForTheNext) {
  TestSession s;
  // Looks straight down, so that the clicks below land on the ground plane.
  s.look_down();
  EXPECT_THAT(s.start("garden_zone").status, testing::StartsWith("Zone (Zone): click the corners of the zone;"));
  for (const std::string_view text : {"Kitchen garden", "kitchen", " KITCHEN "}) {
    // Reset before each spelling; otherwise the kind left by the one before would let a text that
    // did nothing pass.
    s.zone_kind = ZoneKind::Other;
    EXPECT_EQ(s.type(text).vcb_value, "Kitchen garden") << text;
  }
  EXPECT_THAT(s.type_error("garage"), HasSubstr("type what the zone is for: lawn, terrace, planting, kitchen, play"));
  EXPECT_EQ(std::get<ListOption>(tool_options(s).at(0).value).value, "Kitchen garden");
  EXPECT_EQ(std::get<ListOption>(tool_options(s).at(0).value).choices.size(), 10);
  // A number is no kind, and this tool has no `thickness` option. Both are refused without
  // disturbing the kind, which the finished zone shows by being "wild".
  EXPECT_FALSE(set_tool_option(s, "kind", 3));
  EXPECT_EQ(set_tool_option(s, "kind", "wild corner").value().vcb_value, "Wild corner");
  EXPECT_FALSE(set_tool_option(s, "thickness", 3));

  // Three corners are enough, and Enter closes the outline back to the first: 100 * 100 / 2 = 5000
  // in².
  s.click({0, 0, 0});
  s.click({100, 0, 0});
  s.click({100, 100, 0});
  // Half of a square of 100 inches, 5000 in², told in square metres.
  EXPECT_THAT(s.press("Enter").status, testing::EndsWith("(3.23 m²)"));
  const Json listed = s.run("zone_list");
  ASSERT_EQ(listed["zones"].size(), 1);
  EXPECT_EQ(listed["zones"][0]["kind"], "wild");
  // The clicks add up to a single undo step, and the chosen kind outlasts it: starting the tool
  // again offers "Wild corner".
  EXPECT_EQ(s.undo.back()->label, "Zone");
  EXPECT_EQ(s.start("garden_zone").vcb_value, "Wild corner");
}

}  // namespace
}  // namespace qm
