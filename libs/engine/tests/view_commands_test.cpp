/*
 * Drives the commands for display switches, styles, section planes, daylight, fog, location and
 * units, and checks their answers and the model they leave. Each test has its own session, but the
 * calls within one build on each other: ids, the active section plane, the current style and the
 * date carry over from line to line. Moving or adding a call can therefore change what later
 * expectations mean. Refusal tables pair a command and its JSON arguments with text expected in
 * the error.
 */
#include <gtest/gtest.h>

#include "engine/cmd/view/display.h"
#include "engine/registry.h"
#include "engine/tests/command_expectations.h"
#include "engine/tests/near.h"

namespace qm {
namespace {

TEST(Display, EachSwitchTurnsOnItsOwnCheckMarkAndNoOther) {
  TestSession s;
  // Reads the state afresh from the model at each call, and leaves out commands that have no
  // on/off state.
  const auto marks = [&] {
    std::map<std::string_view, bool> all;
    for (const CommandSpec& spec : registry()) {
      if (const auto on = view_toggle_state(s.model, spec.id)) all[spec.id] = *on;
    }
    return all;
  };
  const auto at_first = marks();
  // Without a minimum the loop would pass on an empty map.
  ASSERT_GE(at_first.size(), 19u);
  for (const auto& [command, was_on] : at_first) {
    // The terrain relief needs a terrain, and has tests of its own.
    if (!command_status(*find_command(command), s).enabled()) continue;
    // Face modes exclude one another, so choosing one clears the textured mode that is on at
    // first. The order of the next assignments matters: for the textured mode itself, the second
    // puts back the true that the first took away.
    const bool is_face_mode = s.run(command).contains("face_style");
    auto expected = at_first;
    if (is_face_mode) expected["face_style_shaded_with_textures"] = false;
    expected[command] = is_face_mode || !was_on;
    EXPECT_EQ(marks(), expected) << command;

    // Asks for the state already reached. Had that recorded a step, the single undo below would
    // take back only the repeat and the mark would stay changed. When nothing differed from the
    // start there is nothing to undo.
    s.run(command, {{"on", expected[command]}});
    if (expected != at_first) s.run("undo");
    EXPECT_EQ(marks(), at_first) << command << ": saying it again is no second step";
  }
}

TEST(Styles, APatchChangesWhatItNamesWithinTheLimits) {
  TestSession s;
  Style expected;
  expected.edges.profile_width = 12;
  expected.faces.mode = FaceMode::Wireframe;
  // A width of 50 is brought down to the limit of 12 rather than refused. The next call passes a
  // null `style` and its patch at the top level, and must leave this width alone; comparing whole
  // styles shows that no other setting moved.
  s.run("style_set", {{"style", {{"edges", {{"profile_width", 50}}}}}});
  s.run("style_set", {{"style", nullptr}, {"faces", {{"mode", "wireframe"}}}});
  EXPECT_EQ(s.model.rendering.style, expected);
  EXPECT_THAT(s.error("style_set", {{"faces", {{"mode", "wax"}}}}), testing::HasSubstr("invalid style: "));
}

TEST(Styles, ASavedStyleHidesThePresetOfItsNameUntilItIsDeleted) {
  TestSession s;
  const Json preset = s.run("style_select", {{"name", "Pencil Study"}});
  // Updating after a change to a preset stores a copy in the model under the preset's name, and
  // selecting that name then finds the copy.
  s.run("toggle_profiles");
  s.run("style_update");
  // The name loses its outer blanks and its tab, becoming "MyStyle". It is now the current style,
  // so the next update writes to it and not to "Pencil Study".
  s.run("style_create", {{"name", " My\tStyle "}});
  s.run("toggle_depth_cue");
  s.run("style_update");
  EXPECT_EQ(s.run("styles")["in_model"], Json::array({"Pencil Study", "MyStyle"}));
  EXPECT_EQ(s.run("style_select", {{"name", "mystyle"}})["edges"]["depth_cue"], false);
  EXPECT_EQ(s.run("style_select", {{"name", "pencil study"}})["edges"]["profiles"], false);

  // Removes only the copy in the model, after which the same name gives the preset again, equal to
  // the first answer.
  s.run("style_delete", {{"name", "PENCIL STUDY"}});
  EXPECT_EQ(s.run("style_select", {{"name", "Pencil Study"}}), preset);
  // Fills the list to its limit directly. "MyStyle" stays in it, so the duplicate name can still
  // be refused, while the current preset has no copy and would need a new place.
  s.model.rendering.styles.resize(256);
  expect_refusals(s, {{"style_update", "{}", "a model holds at most 256 styles"},
                      {"style_create", R"({"name": "mystyle"})", "a style named `mystyle` already exists"},
                      {"style_create", R"({"name": " "})", R"(`name` must not be empty, got " ")"},
                      {"style_select", R"({"name": "Oil"})", "no style named `Oil`"},
                      {"style_delete", R"({"name": "Blueprint"})", "no in-model style named `Blueprint`"},
                      {"style_set", R"({"style": 3})", "`style` must be an object, got 3"}});
}

TEST(Sections, WithoutAnIdACommandTakesThePlaneOfTheOpenContext) {
  TestSession s;
  const InstanceId shed = s.box_group({0, 0, 0}, {10, 10, 10}, mat4_translation({100, 0, 0}));
  s.run("section_plane", {{"point", Vec3{0, 0, 5}}});
  s.run("section_plane", {{"point", Vec3{5, 0, 0}}, {"normal", " RED "}});
  // Without an id the command takes the active plane, here s2, the newest. It goes from (5, 0, 0)
  // to (10, 0, 0), the quarter turn about z brings it to (0, 10, 0) facing +Y, and the flip makes
  // that -Y.
  s.run("section_move", {{"vector", Vec3{5, 0, 0}}});
  s.run("section_rotate", {{"angle", 90}, {"center", Vec3{}}});
  s.run("section_flip");
  const SectionPlane& turned = s.model.sections.planes.at(SectionId{2});
  EXPECT_TRUE(near(turned.origin, {0, 10, 0}));
  EXPECT_TRUE(near(turned.normal, -kUnitY));
  // Switching s2 off leaves two planes and none active, so the flip can't choose. Once s2 is
  // deleted, s1 is the only one left and is taken although it is inactive.
  EXPECT_EQ(s.run("section_activate"), (Json{{"id", "s2"}, {"active", false}}));
  EXPECT_THAT(s.error("section_flip"), testing::EndsWith("(there are several section planes)"));
  s.run("section_delete", {{"id", "S2"}});
  EXPECT_EQ(s.run("section_activate"), (Json{{"id", "s1"}, {"active", true}}));

  // Inside the group only its own planes count, so s1 is not a candidate. The new plane is s3,
  // because the number of the deleted s2 is not used again. Each container has its own active
  // plane, which is why both are listed as active, and the normal (0, 5, 0) is stored at unit
  // length.
  s.run("edit_group", {{"id", shed}});
  EXPECT_THAT(s.error("section_flip"), testing::EndsWith("there is no section plane here"));
  s.run("section_plane", {{"point", Vec3{1, 2, 3}}, {"normal", Vec3{0, 5, 0}}});
  s.run("section_rename", {{"name", "Across"}});
  EXPECT_EQ(s.run("section_planes"), json::parse(R"([
      {"id": "s1", "name": "Section Plane 1", "container": "root", "origin": [0,0,5], "normal": [0,0,1], "active": true},
      {"id": "s3", "name": "Across", "container": "d1", "origin": [1,2,3], "normal": [0,1,0], "active": true}])")
                                         .value());

  expect_refusals(s, {{"section_plane", R"({"point": [0,0,0], "normal": "purple"})", "[x,y,z] or red|green|blue"},
                      {"section_plane", R"({"point": [0,0,0], "normal": [0,"1",0]})", "`normal` must be [x,y,z]"},
                      {"section_plane", R"({"point": [0,0,0], "normal": [0,0,0]})", "needs a non-zero normal"},
                      {"section_delete", R"({"id": "s2"})", "no section plane s2"},
                      {"section_delete", R"({"id": 1})", R"(a section plane id like "s1", got 1)"},
                      {"section_rotate", "{}", "`angle` (degrees) is required"},
                      {"section_rotate", R"({"angle": 9, "axis": [0,0,0]})", "`axis` must be a non-zero vector"}});
}

TEST(Sections, APlaneGoesWhenItsDefinitionIsPurged) {
  TestSession s;
  const InstanceId shed = s.box_group({0, 0, 0}, {10, 10, 10});
  s.run("edit_group", {{"id", shed}});
  s.run("section_plane", {{"point", Vec3{0, 0, 5}}});
  s.run("close_group");
  // The purge takes definitions that no instance uses, so the group has to be deleted first; its
  // plane then goes with the definition.
  s.run("delete", {{"id", shed}});
  s.run("purge_components");
  EXPECT_EQ(s.run("section_planes"), Json::array());
}

TEST(Daylight, TheLastWayToGiveTheDateAndTimeWins) {
  // All rows run in one session. Month 7 overrides the month of the date, day 30 of month 2 drops
  // to 28, day 32 of the year is 1 February and overrides day 9, and 1439 minutes overrides 9:00.
  // The last row gives no time and keeps the 23:59 of the row before.
  const std::pair<std::string_view, std::string_view> moments[]{
      {R"({"date": "06-21", "month": 7, "time": "13.5"})", "07-21 13:30"},
      {R"({"month": 2, "day": 30, "time": "7:05"})", "02-28 07:05"},
      {R"({"day": 9, "day_of_year": 32, "time": "9:00", "minutes": 1439})", "02-01 23:59"},
      {R"({"day_of_year": 366})", "12-31 23:59"},
  };
  TestSession s;
  for (const auto& [arguments, expected] : moments) {
    const Json set = s.run("shadows", json::parse(arguments).value());
    EXPECT_EQ(set["date"].get<std::string>() + " " + set["time"].get<std::string>(), expected);
  }
  // Percentages are rounded to whole numbers, and a fog end before its start is moved up to the
  // start.
  EXPECT_EQ(s.run("shadows", {{"light", 50.5}})["light"], 51);
  EXPECT_EQ(s.run("fog_settings", {{"start", 0.8}, {"end", 0.2}})["end"], 0.8);
}

TEST(Daylight, TheSunStandsWhereTheLocationPutsIt) {
  TestSession s;
  const Json nowhere = s.run("shadows", {{"date", "06-21"}, {"time", "12:00"}})["sun"];
  // The time zone follows from the longitude, 30 / 15 = 2. At noon in June the sun stands south of
  // latitude 50, so the y of its direction is negative.
  const Json north = s.run("add_location", {{"latitude", 50}, {"longitude", 30}, {"name", "Yard"}});
  EXPECT_EQ(north["time_zone"], 2);
  EXPECT_NEAR(north["sun"]["elevation"], 90 - 50 + 23.44, 0.5);
  EXPECT_LT(north["sun"]["direction"][1], 0);

  // At latitude -80 the June noon sun is about 90 - 80 - 23.44 = -13 degrees, below the horizon.
  // The name "Yard" must not carry over to the new location.
  const Json south = s.run("add_location", {{"latitude", -80}, {"longitude", 0}});
  EXPECT_EQ(south["sun"]["up"], false);
  EXPECT_EQ(south["name"], "");
  EXPECT_EQ(s.run("clear_location")["sun"], nowhere);
}

TEST(Daylight, ValuesOutOfRangeAreRefused) {
  TestSession s;
  // A whole date such as 2-30 is refused, although month 2 and day 30 given separately are
  // clamped.
  expect_refusals(s, {{"shadows", R"({"enabled": true, "date": "2-30"})", R"(`date` must be MM-DD, got "2-30")"},
                      {"shadows", R"({"month": 13})", "`month` must be 1…12"},
                      {"shadows", R"({"day_of_year": 367})", "`day_of_year` must be 1…365"},
                      {"shadows", R"({"time": "24:00"})", R"(`time` must be HH:MM, got "24:00")"},
                      {"shadows", R"({"minutes": 1440})", "`minutes` must be 0…1439"},
                      {"shadows", R"({"dark": 100.5})", "`dark` must be 0…100, got 100.5"},
                      {"fog_settings", R"({"end": 2})", "`end` must be 0…1, got 2"},
                      {"fog_settings", R"({"color": "red"})", R"(must be "#rrggbb" or [r,g,b], got "red")"},
                      {"add_location", R"({"latitude": 91})", "`longitude` (degrees east) is required"},
                      {"add_location", R"({"latitude": 91, "longitude": 0})", "`latitude` must be −90…90, got 91"},
                      {"add_location", R"({"latitude": 0, "longitude": 0, "time_zone": 15})", "−12…14 hours"}});
}

TEST(Units, DecideHowLengthsAreReadAndShown) {
  TestSession s;
  EXPECT_EQ(s.run("units", {{"length", "Centimetres "}, {"precision", 1}}),
            (Json{{"length", "centimeter"}, {"suffix", "cm"}, {"precision", 1}}));
  // The string "254" is read in the current unit, so it comes back as 254 cm with one decimal.
  EXPECT_EQ(s.run("tape_measure", {{"from", Vec3{}}, {"to", {"254", 0, 0}}})["text"], "254.0cm");
  expect_refusals(s, {{"units", R"({"length": "km"})", "unknown unit `km`"},
                      {"units", R"({"length": "m", "precision": 7})", "`precision` must be 0…6"}});
  // One undo gets back to inches, since neither the measurement nor the refused calls added a
  // step.
  s.run("undo");
  EXPECT_EQ(s.run("units")["length"], "inch");
}

}  // namespace
}  // namespace qm
