/*
 * Exercises the commands that start a garden. One replaces the open model with an empty plan view,
 * the other turns the open model into a garden and can be undone, and both lead to a checklist of
 * steps and a set of tags. Refused units must leave the open model alone.
 */
#include <gtest/gtest.h>

#include "engine/tests/command_expectations.h"
#include "model/core/tags.h"

namespace qm {
namespace {

TEST(GardenSetupCommands, ANewGardenIsAMarkedPlanViewWithTheGardenTags) {
  TestSession s;
  s.box({0, 0, 0}, {10, 10, 10});
  const Json checklist = s.run("new_garden", {{"units", "ft"}});
  EXPECT_EQ(checklist["garden"], true);
  EXPECT_EQ(checklist["done"], 0);
  EXPECT_EQ(checklist["total"], 9);
  EXPECT_EQ(checklist["steps"][0], json::parse(R"({"id": "location", "title": "Location", "done": false,
                                                   "available": true, "command": "add_location"})")
                                       .value());
  EXPECT_EQ(checklist["steps"][8]["command"], "plan_sheet");

  EXPECT_EQ(s.model.units.length, LengthUnit::Foot);
  // The box drawn beforehand is gone: a new garden replaces the model instead of adding to it. The
  // undo check below shows that the history is emptied with it.
  EXPECT_EQ(s.model.root.faces.size(), 0u);
  EXPECT_EQ(s.model.camera.projection, Projection::Parallel);
  // Lengths are in inches: the eye stands 100 m up, the view is centred at 12 m along x and is 30
  // m high.
  EXPECT_NEAR(s.model.camera.eye.z, 3937.0078740157483, 1e-9);
  EXPECT_NEAR(s.model.camera.target.x, 472.4409448818898, 1e-9);
  EXPECT_NEAR(s.model.camera.ortho_height, 1181.1023622047244, 1e-9);
  const Json tags = s.run("tags")["tags"];
  ASSERT_EQ(tags.size(), 9u);
  EXPECT_EQ(tags[1]["name"], "Site");
  EXPECT_EQ(tags[1]["color"], "#8c7b6b");
  EXPECT_EQ(tags[8]["name"], "Surroundings");
  EXPECT_THAT(s.error("undo"), testing::EndsWith("nothing to undo"));

  s.run("new_garden", {{"units", " CM "}});
  EXPECT_EQ(s.model.units.length, LengthUnit::Centimeter);
}

TEST(GardenSetupCommands, AnUnknownUnitLeavesTheOpenModel) {
  TestSession s;
  s.box({0, 0, 0}, {10, 10, 10});
  // An unknown unit is quoted up to its first 20 characters, which is why the message stops at
  // "fu".
  expect_refusals(s, {{"new_garden", R"({"units": "furlongs and more furlongs"})",
                       "invalid parameters for `new_garden`: unknown unit `furlongs and more fu`"},
                      {"new_garden", R"({"units": ""})", "unknown unit ``"},
                      {"new_garden", R"({"units": 3})", "`units` must be a string, got 3"}});
  EXPECT_EQ(s.model.root.faces.size(), 6u);
}

TEST(GardenSetupCommands, InitMakesAGardenOfTheOpenModelInOneStep) {
  TestSession s;
  s.box({0, 0, 0}, {10, 10, 10});
  // This tag shares its name with one of the garden's. Init must adopt it with its own colour and
  // not add a second, so the count below stays at nine.
  s.run("tag_add", {{"name", "Planting"}, {"color", "#010203"}});
  EXPECT_EQ(s.run("garden_setup")["garden"], false);
  EXPECT_EQ(s.run("garden_init")["garden"], true);
  // A copy taken after the first init, to show that a second one changes neither tags nor
  // attributes.
  const Model first = s.model;
  s.run("garden_init");
  EXPECT_EQ(s.model.tags, first.tags);
  EXPECT_EQ(s.model.attributes, first.attributes);
  EXPECT_EQ(s.model.root.faces.size(), 6u);
  const Json tags = s.run("tags")["tags"];
  ASSERT_EQ(tags.size(), 9u);
  EXPECT_EQ(tags[1]["color"], "#010203");

  // Two undos reach back past the first init whether or not the repeated one recorded a step of
  // its own.
  s.run("undo");
  s.run("undo");
  EXPECT_EQ(s.run("garden_setup")["garden"], false);
  EXPECT_FALSE(find_tag(s.model.tags, "Surroundings"));
}

}  // namespace
}  // namespace qm
