/*
 * Checks the rules for names, and the tags and nested folders that are built on them. Both kinds
 * of item live in one Tags value, which the tests change through free functions and then read back
 * through lookups or its fields. Ids are handed out in rising order, tags and folders each with
 * their own count, so the tests can write ids such as t2 or folder 6 as literals.
 */
#include "model/core/tags.h"

#include <string>

#include <gmock/gmock.h>

#include "model/core/names.h"
#include "model/tests/expectations.h"

namespace qm {
namespace {

using testing::ElementsAre;

// Each folder goes inside the one before, so on fresh tags the folder at depth n has id n. The
// depth must be at least 1, since the result is read from an optional that the loop fills.
TagFolderId nested_folders(Tags& tags, int depth) {
  std::optional<TagFolderId> folder;
  for (int level = 0; level < depth; ++level) folder = add_tag_folder(tags, "Level", folder).value();
  return *folder;
}

TEST(Names, AreTrimmedCountedInCharactersAndFreeOfControls) {
  std::string accents;
  // Each of these characters takes two bytes in UTF-8, so 256 of them fill 512 bytes and still
  // pass: the limit counts characters. The refusal quotes the first 128 bytes, which are 64
  // characters.
  for (int i = 0; i < 256; ++i) accents += "é";
  EXPECT_EQ(validate_name("\t Beds\u00a0north\n").value(), "Beds\u00a0north");
  EXPECT_TRUE(validate_name(accents));
  EXPECT_REFUSED(validate_name(accents + "x"), "invalid name: " + accents.substr(0, 128));
  EXPECT_FALSE(validate_name("a\tb"));
  EXPECT_FALSE(validate_name("  "));
  // The spaces must be trimmed after the controls are gone: the bell stands between two leading
  // spaces and would shield the second one from an earlier trim.
  EXPECT_EQ(strip_control_chars(" \a a\ab "), "ab");
  EXPECT_EQ(strip_control_chars("\a\n"), std::nullopt);
  // The limit of 4 applies to what is left: the carriage return and the tab do not count, but the
  // line feed does.
  EXPECT_EQ(strip_control_chars_multiline("a\r\n\tbcd", 4), "a\nbc");
}

TEST(Tags, KeepUniqueNamesAndNeverReuseAnId) {
  Tags tags = tags_new();
  const TagId trees = add_tag(tags, " Trees ", {}).value();
  const TagId paths = add_tag(tags, "Paths", {}).value();
  EXPECT_REFUSED(add_tag(tags, "Trees", {}), "invalid name: Trees");
  EXPECT_FALSE(rename_tag(tags, paths, "Trees"));
  EXPECT_TRUE(rename_tag(tags, trees, "Trees"));
  EXPECT_TRUE(rename_tag(tags, trees, "Shrubs"));
  EXPECT_EQ(find_tag(tags, "Shrubs"), trees);
  EXPECT_EQ(find_tag(tags, "Trees"), std::nullopt);

  ASSERT_TRUE(set_active_tag(tags, paths));
  ASSERT_TRUE(remove_tag(tags, paths));
  EXPECT_EQ(tags.active, kUntagged);
  EXPECT_REFUSED(set_tag_visible(tags, paths, true), "t2 not found");
  EXPECT_EQ(add_tag(tags, "Paths", {}).value(), TagId{3});

  // The last id is refused rather than handed out, so the counter cannot wrap round to ids already
  // used.
  tags.next = UINT64_MAX;
  EXPECT_REFUSED(add_tag(tags, "One too many", {}), "limit exceeded: tags");
}

TEST(Tags, UntaggedStaysAsItIs) {
  Tags tags = tags_new();
  const TagFolderId folder = nested_folders(tags, 1);
  EXPECT_REFUSED(remove_tag(tags, kUntagged), "not allowed: Untagged cannot be removed");
  EXPECT_FALSE(rename_tag(tags, kUntagged, "Other"));
  EXPECT_FALSE(set_tag_visible(tags, kUntagged, false));
  EXPECT_FALSE(set_tag_folder(tags, kUntagged, folder));
  EXPECT_TRUE(set_tag_dash(tags, kUntagged, parse_dash_style(" Dash-Dot").value()));
}

TEST(TagFolders, NestEightDeepWithoutCyclesAndHideWhatIsBelow) {
  Tags tags = tags_new();
  const TagFolderId eighth = nested_folders(tags, 8);
  EXPECT_REFUSED(add_tag_folder(tags, "Ninth", eighth), "limit exceeded: tag folder depth");
  EXPECT_REFUSED(add_tag_folder(tags, "Lost", TagFolderId{99}), "tf99 not found");
  EXPECT_REFUSED(move_tag_folder(tags, TagFolderId{1}, eighth), "component cycle");

  const TagFolderId pair = add_tag_folder(tags, "Pair", std::nullopt).value();
  ASSERT_TRUE(add_tag_folder(tags, "Child", pair));
  // The pair is two levels high. Under folder 7 its child would stand at depth 9, under folder 6
  // it stands at depth 8, which is just allowed.
  EXPECT_FALSE(move_tag_folder(tags, pair, TagFolderId{7}));
  EXPECT_TRUE(move_tag_folder(tags, pair, TagFolderId{6}));

  const TagId tag = add_tag(tags, "Deep", {}).value();
  ASSERT_TRUE(set_tag_folder(tags, tag, eighth));
  EXPECT_TRUE(tag_visible(tags, tag));
  ASSERT_TRUE(set_folder_visible(tags, TagFolderId{1}, false));
  EXPECT_FALSE(tag_visible(tags, tag));
}

TEST(TagFolders, RemovingOneMovesItsContentsUp) {
  Tags tags = tags_new();
  const TagFolderId garden = add_tag_folder(tags, "Garden", std::nullopt).value();
  const TagFolderId inner = add_tag_folder(tags, "Beds", garden).value();
  const TagFolderId outer = add_tag_folder(tags, "Beds", std::nullopt).value();
  const TagId tag = add_tag(tags, "Roses", {}).value();
  ASSERT_TRUE(set_tag_folder(tags, tag, garden));
  EXPECT_FALSE(move_tag_folder(tags, inner, std::nullopt));

  ASSERT_TRUE(remove_tag_folder(tags, garden));
  EXPECT_EQ(get_tag(tags, tag)->folder, std::nullopt);
  // Both folders are now at the top level with the same name. The one that was there keeps it, and
  // the one that moved up gets a number.
  EXPECT_EQ(find_tag_folder(tags, "Beds"), outer);
  EXPECT_EQ(find_tag_folder(tags, "Beds 2"), inner);
}

TEST(Tags, FromADamagedFileAreRepaired) {
  // The entries go straight into the tables, past the checks and the id counters of the add
  // functions, as loaded data could.
  Tags tags = tags_new();
  tags.folders.insert(TagFolderId{1}, {.name = "Beds"});
  tags.folders.insert(TagFolderId{2}, {.name = "Beds", .parent = TagFolderId{77}});
  tags.folders.insert(TagFolderId{3}, {.name = "\n", .parent = TagFolderId{4}});
  tags.folders.insert(TagFolderId{4}, {.name = "Ring", .parent = TagFolderId{3}});
  tags.tags.insert(TagId{5}, {.name = "Stray", .folder = TagFolderId{77}});
  tags.active = TagId{9};

  normalize_tags(tags);
  EXPECT_EQ(tags.folders.at(TagFolderId{1}), (TagFolder{.name = "Beds 2"}));
  EXPECT_EQ(tags.folders.at(TagFolderId{2}), (TagFolder{.name = "Beds"}));
  // Folders 3 and 4 were each other's parent. The ring is cut at 3, which becomes a top folder, so
  // 4 stays below it at depth 2.
  EXPECT_EQ(tags.folders.at(TagFolderId{3}), (TagFolder{.name = "Folder"}));
  EXPECT_EQ(folder_depth(tags, TagFolderId{4}), 2);
  EXPECT_EQ(get_tag(tags, TagId{5})->folder, std::nullopt);
  EXPECT_EQ(tags.active, kUntagged);
  // The counters now stand just past the highest ids found, 5 for tags and 4 for folders.
  EXPECT_EQ(add_tag(tags, "New", {}).value(), TagId{6});
  EXPECT_EQ(add_tag_folder(tags, "New", std::nullopt).value(), TagFolderId{5});
}

}  // namespace
}  // namespace qm
