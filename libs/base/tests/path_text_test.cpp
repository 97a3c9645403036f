#include "base/path_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(PathText, TellsNameStemAndExtensionApart) {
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

}  // namespace
}  // namespace qm
