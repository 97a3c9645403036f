/*
 * Writes a sample model to a file, opens it in the window, and checks the counts and scenes that
 * come back.
 */
#include <gmock/gmock.h>

#include "fixtures/running_window.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

TEST(SkpFiles, TheWindowOpensAFileWithItsScenes) {
  VirtualDesktop desktop;
  const std::string garden = desktop.home.write("garden.skp", std::string(text_of(write_skp_file(sample_skp_model()))));
  RunningWindow window(desktop);
  const Json opened = window.run("open", {{"path", garden}, {"force", true}});
  EXPECT_EQ(opened["faces"], 3);
  EXPECT_EQ(opened["instances"], 3);
  const Json scenes = window.run("scenes");
  std::vector<std::string> names;
  for (const Json& scene : scenes["scenes"]) names.push_back(scene["name"]);
  // ElementsAre compares position by position, so the scenes must keep this order as well as their
  // names.
  EXPECT_THAT(names, testing::ElementsAre("Front", "Plan", "Front (2)"));
  EXPECT_EQ(scenes["selected"], 1);
  EXPECT_EQ(window.quit(), 0);
}

}  // namespace
}  // namespace qm
