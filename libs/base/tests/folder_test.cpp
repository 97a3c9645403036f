/*
 * Checks how a path is split into what exists and what is missing, on a real folder, and how one
 * path is told to lie below another, from its text.
 */
#include "base/folder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/tests/fixtures/temp_folder.h"

namespace qm {
namespace {
namespace fs = std::filesystem;

TEST(SplitAtExisting, StopsAtTheFirstNameThatExistsALinkThatLeadsNowhereIncluded) {
  const TempFolder temp;
  temp.write("a/file", "");
  fs::create_symlink(temp / "nowhere", temp / "a/dangling");
  using Split = std::pair<fs::path, std::vector<fs::path>>;
  // Neither the dot nor the trailing slash counts as a missing name.
  EXPECT_EQ(split_at_existing(temp / "a/b/./c/"), (Split{temp / "a", {"b", "c"}}));
  EXPECT_EQ(split_at_existing(temp / "a/dangling/x"), (Split{temp / "a/dangling", {"x"}}));
  EXPECT_EQ(split_at_existing(temp / "a/file"), (Split{temp / "a/file", {}}));
}

TEST(LiesBelow, ComparesNameByNameAndLeavesTheFolderItselfOut) {
  const struct {
    const char* path;
    bool below;
  } cases[]{{"/a/b", true}, {"/a/b/c", true}, {"/a", false}, {"/ab", false}, {"/", false}, {"/b/a", false}};
  // `/ab` begins with the text `/a` but is another name, so comparing characters would not do.
  for (const auto& [path, below] : cases) EXPECT_EQ(lies_below(path, "/a"), below) << path;
}

}  // namespace
}  // namespace qm
