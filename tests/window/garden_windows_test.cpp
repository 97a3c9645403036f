#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/bytes.h"
#include "fixtures/running_window.h"
#include "image/encode.h"

// The base drawing, tree to keep and plan sheet windows in the real program, driven by their commands and by clicks
// found on the screen.
namespace qm {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr double kMetre = 39.37007874015748;
// A window's colour in the light theme, and its margin around what it holds.
constexpr std::uint8_t kTray[] = {0xf6, 0xf5, 0xf2};
constexpr double kMargin = 12;
constexpr double kButtonHeight = 28;

bool is_colour(const RgbaImage& shot, int x, int y, std::span<const std::uint8_t> colour) {
  const std::uint8_t* pixel = shot.at(x, y);
  for (int i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - colour[i]) > 3) return false;
  return true;
}

/// The place of a window whose content is `width` points wide: centred across the program's window of
/// `screen_width`, from its left edge down. Its top and bottom are where its colour ends, looking up and down from
/// `row` just inside that edge.
struct WindowFrame {
  double left = 0;
  double top = 0;
  double bottom = 0;

  /// The middle of the start of its last row, where a window's main button is.
  Vec2 last_button() const { return {left + kMargin + 14, bottom - kMargin - kButtonHeight / 2}; }
};

WindowFrame window_frame(const RgbaImage& shot, double width, int row) {
  WindowFrame frame{.left = std::round(shot.width / 2.0 - (width + 2 * kMargin) / 2)};
  const int x = static_cast<int>(frame.left) + 6;
  // The rule under the title breaks the colour for a pixel.
  const auto edge = [&](int step) {
    int y = row;
    for (int gap = 0; gap <= 3 && y + step >= 0 && y + step < static_cast<int>(shot.height);) {
      y += step;
      gap = is_colour(shot, x, y, kTray) ? 0 : gap + 1;
    }
    return y - 4 * step;
  };
  // Each side is a pixel of border beyond the colour.
  frame.top = edge(-1) - 1;
  frame.bottom = edge(1) + 1;
  return frame;
}

/// The rectangle of the pixels that have exactly this colour: min and max corners.
std::pair<Vec2, Vec2> pixels_of_colour(const RgbaImage& shot, std::span<const std::uint8_t> colour) {
  Vec2 low{1e9, 1e9};
  Vec2 high{-1, -1};
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x < shot.width; ++x) {
      if (!std::equal(colour.begin(), colour.end(), shot.at(x, y))) continue;
      low = {std::min(low.x, double(x)), std::min(low.y, double(y))};
      high = {std::max(high.x, x + 1.0), std::max(high.y, y + 1.0)};
    }
  }
  return {low, high};
}

/// A language of the program and what its status bar says when a window has done its work.
struct Language {
  std::string_view code;
  std::string_view drawing_placed;
  std::string_view sheet_saved;
};

constexpr Language kLanguages[]{{"en", "Base drawing placed: ", "plan sheet saved"},
                                {"fr", "Plan de fond placé : ", "feuille de plan enregistrée"},
                                {"nl", "Ondergrond geplaatst: ", "planblad opgeslagen"}};

struct GardenWindows : testing::TestWithParam<Language> {
  void SetUp() override {
    if (language().code == "en") return;
    window.run("preferences_set", {{"language", language().code}});
    window.await("/language", language().code);
  }

  static const Language& language() { return GetParam(); }

  /// Takes the picture in both themes and comes back to the light one, in which clicks find their places.
  RgbaImage in_both_themes(std::string_view name) {
    const std::string shot = fmt::format("{}-{}", name, language().code);
    window.run("theme_dark");
    window.await("/theme", "dark");
    window.screenshot(shot + "-dark");
    window.run("theme_light");
    window.await("/theme", "light");
    return window.screenshot(shot + "-light");
  }

  /// Waits for the status bar to show a text that holds `part`, and gives that text.
  std::string await_status(std::string_view part) {
    std::string shown;
    wait_until(part, [&] {
      const Json status = window.inspect("/status");
      shown = status.is_object() ? status["text"].get<std::string>() : "";
      return shown.contains(part);
    });
    return shown;
  }

  VirtualDesktop desktop;
  RunningWindow window{desktop};
};

TEST_P(GardenWindows, ABaseDrawingIsScaledByTwoClickedPointsAndPlaced) {
  constexpr std::uint8_t kMagenta[] = {255, 0, 255, 255};
  RgbaImage drawing{.width = 200, .height = 100, .pixels = {}};
  for (int i = 0; i < 200 * 100; ++i)
    drawing.pixels.insert(drawing.pixels.end(), std::begin(kMagenta), std::end(kMagenta));
  const Bytes png = encode_image_png(drawing).value();
  const std::string path = desktop.home.write("plan.png", std::string(png.begin(), png.end()));
  EXPECT_EQ(window.run("import_base_drawing", {{"path", path}})["size"], Json({200, 100}));

  const RgbaImage shot = in_both_themes("base-drawing");
  const WindowFrame frame = window_frame(shot, 460, 60);
  EXPECT_NEAR(frame.top, 40, 1) << "it opens 40 points below the top of the screen";
  // On a screen 1000 points high the image is shown 2.2 times its size.
  const auto [image, image_end] = pixels_of_colour(shot, std::span(kMagenta, 3));
  EXPECT_NEAR(image_end.x - image.x, 440, 2);
  EXPECT_NEAR(image_end.y - image.y, 220, 2);
  window.click(image + Vec2{20, 30} * 2.2);
  window.click(image + Vec2{170, 80} * 2.2);
  const Json state = window.run("import_base_drawing", {{"distance", "7.5 m"}});
  ASSERT_EQ(state["points"].size(), 2u) << state;
  for (const auto& [point, expected] : {std::pair{state["points"][0], Vec2{20, 30}}, {state["points"][1], {170, 80}}}) {
    EXPECT_NEAR(point[0].get<double>(), expected.x, 1) << point;
    EXPECT_NEAR(point[1].get<double>(), expected.y, 1) << point;
  }

  window.click(
      window_frame(window.screenshot(fmt::format("base-drawing-ready-{}", language().code)), 460, 60).last_button());
  // 150 by 50 pixels apart are 7.5 m, so the 200 pixels across are 9.5 m.
  EXPECT_THAT(await_status(language().drawing_placed),
              StartsWith(fmt::format("{}9.5 × 4.7 m", language().drawing_placed)));
  EXPECT_EQ(window.run("import_base_drawing", {{"open", false}})["name"], "") << "placing closed the window";
}

TEST_P(GardenWindows, TheTreeToKeepIsSizedByItsAgeAndDrawnWithItsTool) {
  const Json state = window.run("existing_tree_window", {{"species", "quercus-robur"}, {"age", 40.4}});
  EXPECT_EQ(state["species"], "quercus-robur");
  EXPECT_EQ(state["size_from"], "age");
  EXPECT_EQ(state["age"], 40);
  EXPECT_EQ(state["error"], Json());

  window.click(window_frame(in_both_themes("tree-to-keep"), 360, 500).last_button());
  window.await("/tool", "existing_tree");
  EXPECT_EQ(window.run("existing_tree_window")["species"], "quercus-robur") << "reopened as it was left";
}

TEST_P(GardenWindows, ThePlanSheetIsSavedAsOneLandscapePageThatPeersRead) {
  const Json lawn{{0, 0, 0}, {10 * kMetre, 0, 0}, {10 * kMetre, 6 * kMetre, 0}, {0, 6 * kMetre, 0}};
  window.run("garden_zone", {{"outline", lawn}, {"kind", "lawn"}});
  EXPECT_EQ(window.run("plan_sheet_window", {{"title", "Back garden"}, {"paper", "a4"}}),
            Json({{"open", true}, {"paper", "a4"}, {"scale", 0}, {"title", "Back garden"}, {"error", nullptr}}));

  const std::string path = desktop.home / "back-garden.pdf";
  desktop.portal.answer_with(path);
  window.click(window_frame(in_both_themes("plan-sheet"), 340, 500).last_button());
  EXPECT_THAT(await_status(language().sheet_saved),
              StartsWith(fmt::format("back-garden.pdf ({} 1:", language().sheet_saved)));
  EXPECT_EQ(window.run("plan_sheet_window", {{"open", false}})["error"], Json());

  ChildProcess check({"qpdf", "--check", path});
  EXPECT_EQ(check.wait(), 0) << check.output();
  ChildProcess info({"pdfinfo", path});
  ASSERT_EQ(info.wait(), 0);
  EXPECT_THAT(info.output(), HasSubstr("Pages:           1"));
  EXPECT_THAT(info.output(), HasSubstr("Page size:       841.89 x 595.276 pts (A4)")) << "landscape";
}

INSTANTIATE_TEST_SUITE_P(Languages, GardenWindows, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace qm
