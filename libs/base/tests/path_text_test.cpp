/*
 * Checks how paths are taken apart for display and how file name endings are compared, down to
 * hidden files, trailing "/./" and non-ASCII letters.
 */
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(PathText, TellsNameStemAndExtensionApart) {
  // Only the last dot parts stem from extension, and a leading dot parts nothing; "a/.." has no
  // file name, so the stem falls back to "model".
  const std::string_view rows[][4]{
      {"a/Plan.v2.QMO", "Plan.v2.QMO", "Plan.v2", "qmo"},
      {"a.d/.qmo", ".qmo", ".qmo", ""},
      {"a/b.obj/./", "b.obj", "b", "obj"},
      {"a/..", "a/..", "model", ""},
  };
  for (const auto& [path, name, stem, extension] : rows) {
    EXPECT_EQ(path_display_name(path), name);
    EXPECT_EQ(file_stem_or_model(path), stem);
    EXPECT_EQ(lower_extension(path), extension);
  }
}

TEST(PathText, EndsWithIgnoringAsciiCaseFoldsOnlyAToZ) {
  EXPECT_TRUE(ends_with_ignoring_ascii_case("a/Plan.PDF", ".pdf"));
  EXPECT_TRUE(ends_with_ignoring_ascii_case(".png", ".PNG"));
  EXPECT_TRUE(ends_with_ignoring_ascii_case("any", ""));
  EXPECT_FALSE(ends_with_ignoring_ascii_case("pdf", ".pdf"));
  EXPECT_FALSE(ends_with_ignoring_ascii_case("plan.pdf.txt", ".pdf"));
  EXPECT_FALSE(ends_with_ignoring_ascii_case("ÉTÉ", "été"));
}

}  // namespace
}  // namespace qm
