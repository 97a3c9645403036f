#include <map>
#include <set>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"

namespace qm {
namespace {

using testing::AnyOf;
using testing::HasSubstr;
using testing::Not;

/// The commands of the enabled entries anywhere in a menu list or in the ribbon's groups.
void collect_enabled(const Json& value, std::set<std::string>& commands) {
  if (!value.is_structured()) return;
  if (value.is_object() && value.value("enabled", false))
    commands.insert(value.value("command", value.value("id", "")));
  for (const Json& member : value) collect_enabled(member, commands);
}

void select_faces_and_groups(RunningWindow& window) {
  window.run("rectangle", {{"corner", {-100, -100, 0}}, {"size", {20, 20}}});
  window.run("select_all");
}

std::set<std::string> commands_on_offer(RunningWindow& window) {
  std::set<std::string> commands;
  collect_enabled(window.call("menu.list"), commands);
  for (const Json& tab : window.inspect("/ribbon/tabs")) {
    window.run("ribbon_tab", {{"tab", tab["id"]}});
    collect_enabled(window.inspect("/ribbon/groups"), commands);
  }
  commands.erase("");
  return commands;
}

TEST(Commands, EveryEntryOfTheMenusAndTheRibbonCanBeChosen) {
  VirtualDesktop desktop;
  RunningWindow window(desktop, {"--sample"});
  window.call("ui.resize", {{"width", 800}, {"height", 520}});
  select_faces_and_groups(window);
  window.run("section_plane", {{"point", {0, 0, 50}}, {"normal", {0, 0, 1}}});
  const std::string garden = desktop.home / "garden.qmo";
  window.run("save_as", {{"path", garden}});
  window.run("select_all");
  window.run("copy");
  std::set<std::string> commands = commands_on_offer(window);
  EXPECT_GT(commands.size(), 120u);
  EXPECT_EQ(commands.erase("exit"), 1u);

  // Any other file dialog is cancelled.
  const std::map<std::string, std::string> files{{"open", garden},
                                                 {"import", garden},
                                                 {"save_as", desktop.home / "other.qmo"},
                                                 {"save_copy_as", desktop.home / "copy.qmo"},
                                                 {"export_model", desktop.home / "garden.obj"},
                                                 {"export_image", desktop.home / "garden.png"},
                                                 {"export_section_slice", desktop.home / "slice.svg"}};
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    if (files.contains(command)) desktop.portal.answer_with(files.at(command));
    const bool opens_file = command.starts_with("open_recent:");
    const Json answer =
        window.call("menu.invoke", {{"path", opens_file ? "File > Recent Files > 1 garden.qmo" : command}});
    EXPECT_THAT(answer["error"].dump(), Not(AnyOf(HasSubstr("unknown command"), HasSubstr("internal error"))));
    if (!answer["modal"].is_null()) {
      // Escape answers a question; a notice stays open and is closed by Enter on its OK.
      window.press_keys({"Escape"});
      if (answer["modal"]["kind"] == "notice") {
        window.inspect();  // a frame for the key to arrive in
        EXPECT_EQ(window.inspect("/modal"), answer["modal"]);
        window.press_keys({"Return"});
      }
      window.await("/modal", nullptr);
    }
    if (window.inspect("/file") != Json{{"path", garden}, {"name", "garden.qmo"}, {"dirty", false}}) {
      window.run("open", {{"path", garden}, {"force", true}});
    }
    window.run("select_all");
  }
  EXPECT_FALSE(desktop.home.read("slice.svg").empty());
  window.call("menu.invoke", {{"path", "File > Exit"}});
  EXPECT_EQ(window.process.wait(), 0);
}

TEST(Commands, AreReachedByRealKeysAndClicks) {
  VirtualDesktop desktop;
  RunningWindow window(desktop, {"--sample"});
  window.press_keys({"Alt_L", "d", "c"});
  window.await("/tool", "circle");

  const Json first = window.inspect("/ribbon/rects/0");
  ASSERT_EQ(first["item"], "line");
  window.click({first["rect"][0].get<double>() + 10, first["rect"][1].get<double>() + 10});
  window.await("/tool", "line");
}

/// With `QM_PICTURES` set, these are the pictures to look at after a change to the window's frame.
TEST(Commands, StayInViewInBothThemesAtEverySizeAndDensity) {
  for (const int density : {1, 2}) {
    VirtualDesktop desktop(density);
    RunningWindow window(desktop, {"--sample"});
    select_faces_and_groups(window);
    for (const auto& [width, height] : {std::pair{1440, 900}, {800, 520}}) {
      window.call("ui.resize", {{"width", width}, {"height", height}});
      window.await("/window", {width, height});
      for (const std::string theme : {"light", "dark"}) {
        window.run("theme_" + theme);
        window.screenshot(fmt::format("window-{}-{}-{}x", width, theme, density));
      }
      for (const Json& item : window.inspect("/ribbon/rects")) EXPECT_LE(item["rect"][2], width) << item;
    }
  }
}

TEST(Commands, AMenuIsClosedInThePictureBehindTheFileChooserThatItsEntryOpens) {
  VirtualDesktop desktop;
  // Without a desktop portal the window asks with a chooser of its own, drawn over its last picture.
  RunningWindow window(desktop, {}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere"});
  window.call("ui.resize", {{"width", 1200}, {"height", 800}});
  window.await("/window/0", 1200);
  const RgbaImage closed = window.screenshot("menus_closed");

  // Down to File > Export, into it, and its first entry.
  std::size_t downs = 1;
  for (const Json& menu : window.call("menu.list")) {
    if (menu["label"] != "File") continue;
    for (const Json& entry : menu["children"]) {
      if (entry["label"] == "Export") break;
      downs += entry.value("enabled", true);
    }
  }
  window.click({25, 12});
  for (std::size_t i = 0; i < downs; ++i) window.press_keys({"Down"});
  for (const char* key : {"Right", "Down", "Return"}) window.press_keys({key});
  window.await("/modal/kind", "file_chooser");

  const RgbaImage shown = window.seen_on_display("chooser_over_the_window");
  ASSERT_EQ(shown.width, closed.width);
  // The chooser dims what lies behind it. Where the menus were drawn, left of the chooser, the picture is the one
  // without them, dimmed as much as a place that no menu covers.
  const auto brightness = [](const RgbaImage& image, std::size_t x, std::size_t y) {
    const std::uint8_t* pixel = image.at(x, y);
    return 1.0 + pixel[0] + pixel[1] + pixel[2];
  };
  const double dimmed = brightness(shown, 100, 700) / brightness(closed, 100, 700);
  EXPECT_LT(dimmed, 0.9) << "the display shows no chooser while the port says that it waits";
  std::size_t differing = 0, compared = 0;
  for (std::size_t y = 30; y < 500; ++y) {
    for (std::size_t x = 0; x < 270; ++x, ++compared) {
      differing += std::abs(brightness(shown, x, y) - dimmed * brightness(closed, x, y)) > 30;
    }
  }
  EXPECT_LT(differing, compared / 50);

  // The control port shows the same while the chooser waits for the user.
  const RgbaImage answered = window.screenshot("chooser_by_the_port");
  ASSERT_EQ(answered.width, shown.width);
  std::size_t unlike = 0;
  for (std::size_t y = 0; y < shown.height; y += 4) {
    for (std::size_t x = 0; x < shown.width; x += 4)
      unlike += std::abs(brightness(answered, x, y) - brightness(shown, x, y)) > 30;
  }
  EXPECT_LT(unlike, shown.width * shown.height / 16 / 50);
  EXPECT_EQ(window.inspect("/modal/kind"), "file_chooser");
}

}  // namespace
}  // namespace qm
