/*
 * Checks how paths are confined to a root folder, on a real temporary tree with symbolic links.
 * The fixture builds the tree anew for each test. The first two tests cover the resolver's
 * accepted and refused paths; the others check that the file reader and the search through JSON
 * parameters apply the same rule.
 */
#include "mcp/confinement.h"

#include <filesystem>

#include <gmock/gmock.h>

#include "base/tests/fixtures/temp_folder.h"
#include "json/json.h"
#include "mcp/file_access.h"

namespace qm::mcp {
namespace {

using testing::HasSubstr;

using Cases = std::initializer_list<std::pair<std::string, std::string>>;

// `root-two` shares its first letters with `root`, so a bare comparison of text prefixes would
// wrongly take it for a folder inside.
struct Confinement : testing::Test {
  Confinement() {
    folder.write("root/plans/a.qmo", "");
    folder.write("root-two/a.qmo", "");
    // The detour through `plans/..` shows that the root comes back in canonical form, which the
    // tests rely on when they append to it.
    root = canonical_root_folder(folder / "root/plans/..").value();
    // Link targets are relative to the folder of the link: `in` stays inside the root, `out` leads
    // to the sibling folder and `dangling` leads nowhere.
    std::filesystem::create_symlink("plans", root + "/in");
    std::filesystem::create_symlink("../root-two", root + "/out");
    std::filesystem::create_symlink("../nowhere", root + "/dangling");
  }

  TempFolder folder;
  std::string root;
};

TEST_F(Confinement, PathsBelowTheRootNeedNotExist) {
  // Covers a `.` step, an absolute path with a doubled slash, dots that are merely part of a name,
  // a link that stays inside, and a trailing slash, which is dropped.
  for (const auto& [text, resolved] : Cases{{"new/./deep/a.qmo", "/new/deep/a.qmo"},
                                            {root + "//a..b", "/a..b"},
                                            {"in/a.qmo", "/plans/a.qmo"},
                                            {"in/b.qmo/", "/plans/b.qmo"}}) {
    EXPECT_EQ(resolve_confined_path(root, text), root + resolved);
  }
  // An empty root confines nothing, so even `..` comes back untouched.
  EXPECT_EQ(resolve_confined_path({}, "../a.qmo"), "../a.qmo");
  // With "/" as the root, any absolute folder lies below it.
  EXPECT_EQ(resolve_confined_path("/", root), root);
}

TEST_F(Confinement, EveryWayOutIsRefused) {
  // `plans/../a.qmo` would end inside the root, yet `..` is refused wherever it leads. "." is
  // refused because the root itself is not below the root. The string with a null byte needs its
  // explicit length of 3, or it would end at "a".
  for (const auto& [text, reason] : Cases{{"plans/../a.qmo", "`..` is not allowed"},
                                          {root + "-two/a.qmo", "outside the allowed root"},
                                          {"out/new/a.qmo", "outside the allowed root"},
                                          {"/no/such/folder", "outside the allowed root"},
                                          {".", "outside the allowed root"},
                                          {"dangling", "No such file"},
                                          {"out /", "invalid path"},
                                          {std::string("a\0b", 3), "invalid path"},
                                          {std::string(4097, 'a'), "invalid path"}}) {
    const auto resolved = resolve_confined_path(root, text);
    ASSERT_FALSE(resolved) << text;
    EXPECT_THAT(resolved.error(), HasSubstr(reason));
  }
}

TEST_F(Confinement, TheReaderTakesNoMoreThanItsOwnLimitOrTheCallers) {
  folder.write("root/four.bin", "1234");
  const FileReader read = confined_reader(root, 3);
  // A file of exactly the limit, 4 bytes, is still read.
  EXPECT_EQ(confined_reader(root, 4)("four.bin", 4).value(), to_bytes("1234"));
  // The smaller limit wins whichever side sets it: both pairs refuse the 4-byte file and report 3
  // bytes.
  for (const auto& [reader_limit, asked] : {std::pair<std::uint64_t, std::uint64_t>{3, 10}, {10, 3}}) {
    const auto refused = confined_reader(root, reader_limit)("four.bin", asked);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().too_large);
    EXPECT_EQ(refused.error().message, root + "/four.bin: larger than 3 bytes");
  }
  const auto outside = read("../four.bin", 10);
  ASSERT_FALSE(outside);
  // The flag separates a file that is too big from a path that is refused.
  EXPECT_FALSE(outside.error().too_large);
  EXPECT_THAT(outside.error().message, HasSubstr("`..` is not allowed"));
}

TEST_F(Confinement, FindsPathsAtAnyDepthOfTheParameters) {
  const auto with = [](const std::string& path) {
    // Only text under the key `path` is treated as a path: the "../x" in `name` and the array in
    // the outer `path` must come through unchanged.
    return Json{{"maps", Json::array({{{"path", path}}})}, {"name", "../x"}, {"path", {"i1", "i2"}}};
  };
  EXPECT_EQ(confine_param_paths(root, with("a.png")).value(), with(root + "/a.png"));
  EXPECT_FALSE(confine_param_paths(root, with("out/a.png")));

  // nested(2) gives [[0]].
  const auto nested = [](int depth) {
    return json::parse(std::string(depth, '[') + "0" + std::string(depth, ']')).value();
  };
  // 32 levels pass and 33 fail, even with an empty root that confines no paths.
  EXPECT_TRUE(confine_param_paths({}, nested(32)));
  EXPECT_EQ(confine_param_paths({}, nested(33)).error(), "parameters nest too deeply");
}

}  // namespace
}  // namespace qm::mcp
