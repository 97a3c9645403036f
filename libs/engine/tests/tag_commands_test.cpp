/*
 * Drives the tag and tag folder commands through a session and checks the ids, visibility, nesting
 * and tagging they report or leave in the model. A tag can be given by id or by name, and ids
 * depend on the order of creation, with "t0" for Untagged. Tagging acts on the `ids` passed or
 * else on the selection, so selecting, tagging and undoing in a set order is part of most checks
 * on geometry.
 */
#include <gtest/gtest.h>

#include "engine/tests/command_expectations.h"

namespace qm {
namespace {

TEST(TagCommands, NewTagsTakeTheNextColourAndNeverAnOldId) {
  TestSession s;
  s.run("tag_add", {{"name", "Walls"}});
  s.run("tag_add", {{"name", "t1"}, {"color", {1, 2, 3, 4}}});
  // An id wins over a name: this removes "Walls", whose id is t1, and leaves t2, the tag that is
  // named "t1".
  s.run("tag_remove", {{"tag", "t1"}});
  s.run("tag_add", {{"name", "Paths"}, {"dash", "Dash-Dot"}});
  // With the id t1 gone, the same text now finds t2 by its name.
  EXPECT_EQ(s.run("tag_rename", {{"tag", "t1"}, {"name", "Beds"}})["tag"], "t2") << "what is no id is a name";

  const Json tags = s.run("tags")["tags"];
  ASSERT_EQ(tags.size(), 3u);
  // The fourth number, the alpha, is left out of the reported colour.
  EXPECT_EQ(tags[1]["color"], "#010203");
  // The new tag gets t3; the freed t1 is not given out again.
  EXPECT_EQ(tags[2], json::parse(R"({"id": "t3", "name": "Paths", "visible": true, "shown": true, "color": "#4e7bc8",
                                     "dash": "dash_dot", "folder": null})")
                         .value());
}

TEST(TagCommands, AFolderHidesWhatIsInItAndLeavesItToItsParent) {
  TestSession s;
  s.run("tag_add", {{"name", "Oaks"}});
  s.run("tag_folder_add");
  // Oaks goes into the second folder, which lies in the first, so hiding the first must reach it
  // through two levels.
  s.run("tag_folder_add", {{"parent", "Folder 1"}, {"tags", Json::array({"Untagged", "Oaks"})}});
  const auto oaks = [&] { return s.run("tags")["tags"][1]; };
  EXPECT_EQ(s.run("tag_folder_visibility", {{"folder", "tf1"}})["visible"], false);
  // The tag's own flag stays as it was; `shown` also takes the folders above into account.
  EXPECT_EQ(oaks()["visible"], true);
  EXPECT_EQ(oaks()["shown"], false);

  // A missing `to` is an error, while null is a valid target, the top level.
  expect_refusals(s, {{"tag_move", R"({"folder": "tf1", "to": "tf2"})", "component cycle"},
                      {"tag_move", R"({"tag": "t0", "to": "tf1"})", "Untagged stays at the top level"},
                      {"tag_move", R"({"tag": "t1"})", "`to` (a folder, or null for the top level) is required"},
                      {"tag_move", R"({"tag": "t1", "folder": "tf1", "to": null})", "pass either `tag` or `folder`"},
                      {"tag_folder_add", R"({"tags": ["t1", "Elms"]})", R"(no tag "Elms")"},
                      {"tag_folder_rename", R"({"folder": "tf9"})", R"(no tag folder "tf9")"}});

  // Removing the outer folder moves the inner one up to the top level. Oaks stays in the inner
  // folder and is shown again, as the hidden folder is gone.
  s.run("tag_folder_remove", {{"folder", "tf1"}});
  EXPECT_EQ(oaks()["shown"], true);
  EXPECT_EQ(oaks()["folder"], "tf2");
  s.run("tag_move", {{"tag", "Oaks"}, {"to", nullptr}});
  EXPECT_EQ(oaks()["folder"], nullptr);
}

/// Two boxes apart from each other, and the tags "Walls" and "Paths".
struct TaggedBoxes : testing::Test {
  TaggedBoxes() {
    s.run("tag_add", {{"name", "Walls"}});
    s.run("tag_add", {{"name", "Paths"}});
  }

  std::string tag_of(FaceId face) const { return s.model.tags.tags.at(s.entities().faces.at(face).attrs.tag).name; }

  // Declared before the boxes, because their initialisers draw in this session. The constructor's
  // body runs after them, so the boxes exist before the tags do.
  TestSession s;
  BoxFaces shed = s.box({0, 0, 0}, {10, 10, 10});
  BoxFaces crate = s.box({20, 0, 0}, {30, 10, 10});
};

TEST_F(TaggedBoxes, ANewLookLeavesTheSelectionAlone) {
  s.run("select", {{"ids", {shed.top}}});
  // Given a dash and no `ids`, the command restyles the tag and tags nothing, even with a face
  // selected.
  EXPECT_EQ(s.run("tag_set", {{"tag", "Walls"}, {"dash", "dots"}})["tagged"], 0);
  EXPECT_EQ(s.run("tag_set", {{"tag", "Walls"}})["tagged"], 1);
  s.run("select_none");
  // Explicit `ids` are checked even when the call also sets a colour.
  expect_refusals(s, {{"tag_set", R"({"tag": "t1"})", "nothing selected (pass `ids` or select something)"},
                      {"tag_set", R"({"tag": "t1", "color": "#000", "ids": ["f999"]})", "entity not found: f999"},
                      {"tag_set", R"({"tag": "t1", "dash": "wavy"})", "dash_dot or long_dash, got wavy"},
                      {"tag_visibility", R"({"tag": "t0", "visible": false})", "Untagged cannot be hidden"},
                      {"tag_add", R"({"name": "Paths"})", "invalid name: Paths"},
                      {"tag_active", "{}", R"(`tag` (tag id like "t1" or name) is required)"},
                      {"tag_tool", R"({"mode": "connected", "ids": ["f999"]})", "f999 in the active context"}});
}

TEST_F(TaggedBoxes, EachModeSpreadsAsFarAsItSays) {
  // Two opposite sides of one box and one side of the other carry Walls, so each mode starting
  // from the shed's south side reaches a different number.
  s.run("tag_set", {{"tag", "Walls"}, {"ids", {shed.south, shed.north, crate.south}}});
  const std::pair<std::string_view, int> reaches[]{
      {"single", 1}, {"same_tag_connected", 2}, {"same_tag", 3}, {"connected", 6 + 12}};
  for (const auto& [mode, count] : reaches) {
    EXPECT_EQ(s.run("tag_tool", {{"tag", "Paths"}, {"ids", {shed.south}}, {"mode", mode}})["tagged"], count) << mode;
    EXPECT_EQ(tag_of(crate.south), mode == "same_tag" ? "Paths" : "Walls") << mode;
    // Puts the tags back, so each mode starts from the same state.
    s.run("undo");
  }
}

TEST_F(TaggedBoxes, TheActiveTagGoesOnNewGeometryUntilItIsDeleted) {
  s.run("tag_active", {{"tag", "Paths"}});
  s.run("pushpull", {{"face", shed.east}, {"distance", 2}});
  const FaceId path = s.face(rectangle_corners({0, 20}, {30, 25}));
  EXPECT_EQ(tag_of(path), "Paths");
  // Faces that existed before the push keep their tag.
  EXPECT_EQ(tag_of(shed.top), "Untagged");

  s.run("tag_remove", {{"tag", "Paths"}});
  EXPECT_EQ(tag_of(path), "Untagged");
  // Called without a tag, the tool reports the active one, which has fallen back to Untagged.
  EXPECT_EQ(s.run("tag_tool")["tag"], "t0");
}

}  // namespace
}  // namespace qm
