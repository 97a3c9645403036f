#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "base/file.h"
#include "base/text.h"

namespace qm::desktop {
namespace {

namespace fs = std::filesystem;

/// A platform interface, by the folder of its headers, and the folders of the tree whose code may include them.
struct PlatformHeaders {
  std::string_view prefix;
  std::vector<std::string_view> allowed;
};

const PlatformHeaders kPlatforms[]{
    {"SDL", {"libs/desktop/"}},
    {"epoxy/", {"libs/desktop/"}},
    {"dbus/", {"libs/desktop/"}},
    {"X11/", {"libs/desktop/"}},
    {"imgui", {"libs/desktop/", "libs/ui/kit/"}},
};

bool is_test_code(const std::string& path) {
  return path.contains("/tests/") || path.contains("/bench/") || path.contains("/fuzz/");
}

// The window system, the desktop's bus, OpenGL and the toolkit are reached through this library (and the toolkit's
// widgets), so that what the rest of the program asks of them stays in one place.
TEST(PlatformHeaders, OnlyTheirOwnLibrariesIncludeThem) {
  std::size_t sources = 0;
  std::vector<std::string> strays;
  for (const char* folder : {"../../libs", "../../apps"}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const fs::path& file = entry.path();
      if (file.extension() != ".cpp" && file.extension() != ".h") continue;
      const std::string path = file.lexically_relative("../..").generic_string();
      if (is_test_code(path)) continue;
      ++sources;
      const std::string text(text_of(read_file_limited(file, 1 << 20).value()));
      for (std::size_t at = text.find("#include <"); at != std::string::npos; at = text.find("#include <", at + 1)) {
        const std::string_view header = std::string_view(text).substr(at + 10);
        for (const PlatformHeaders& platform : kPlatforms) {
          if (!header.starts_with(platform.prefix)) continue;
          const bool allowed =
              std::ranges::any_of(platform.allowed, [&](std::string_view place) { return path.starts_with(place); });
          if (!allowed) strays.push_back(path + ": " + std::string(header.substr(0, header.find('>'))));
        }
      }
    }
  }
  EXPECT_GT(sources, 100u) << "run this from libs/desktop";
  EXPECT_THAT(strays, testing::IsEmpty());
}

}  // namespace
}  // namespace qm::desktop
