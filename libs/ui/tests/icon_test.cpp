/*
 * Draws the icons on one contact sheet and compares their pixels, and checks the numbers that
 * decide how an icon is drawn. The sheet's layout is shared: `cell_corner` places each icon when
 * drawing and finds it again when its pixels are cut out. The other tests call the functions for
 * lookup, shading, scale, stroke and the application's icon directly, at and beyond the ends of
 * their ranges.
 */
#include "ui/icons/icon.h"

#include <limits>
#include <map>
#include <tuple>

#include <gmock/gmock.h>

#include "ui/icons/app_icon.h"
#include "ui/icons/canvas.h"
#include "ui/tests/fixtures/ui_harness.h"

namespace qm::ui {
namespace {

using kit::Rect;
using kit::Theme;

constexpr std::size_t kColumns = 14;
constexpr double kCell = 44;

// Each index takes two cells side by side, the left for the large icon and the right for the small
// one. Index 15 falls in column 1 of row 1, which gives the corner (88, 44).
Vec2 cell_corner(std::size_t index) { return Vec2(index % kColumns * 2, index / kColumns) * kCell; }

// Copies the square row by row, four bytes to a pixel. It takes points for pixels, so the picture
// must be drawn at scale 1 and the rectangle must lie inside it.
Bytes pixels_in(const RgbaImage& image, const Rect& rect) {
  Bytes pixels;
  for (auto y = static_cast<std::size_t>(rect.min.y); y < rect.max.y; ++y) {
    const std::uint8_t* row = image.at(static_cast<std::size_t>(rect.min.x), y);
    pixels.insert(pixels.end(), row, row + static_cast<std::size_t>(rect.width()) * 4);
  }
  return pixels;
}

/// Each icon at the ribbon's two sizes, then a monogram, a disabled icon and the application's.
void draw_contact_sheet(kit::Ui& ui) {
  const kit::Painter& painter = ui.painter();
  // The 32-point square keeps clear of the cell's edges: 8 and 4 points at the sides, 6 above and
  // below.
  const auto large = [](std::size_t i) { return Rect::from_size(cell_corner(i) + Vec2{8, 6}, {32, 32}); };
  for (std::size_t i = 0; i < kIconCount; ++i) {
    icon_paint(painter, large(i), static_cast<Icon>(i));
    icon_paint(painter, Rect::from_size(cell_corner(i) + Vec2{kCell + 4, 12}, {20, 20}), static_cast<Icon>(i));
  }
  // The name starts with a blank and a bracket and has an accent, so the monogram has to cope with
  // more than plain letters.
  icon_monogram(painter, large(kIconCount), " (élaguer)", ui.palette());
  icon_paint(painter, large(kIconCount + 1), Icon::Save, disabled_icon_palette(ui.palette()));
  painter.image(ui.ctx().texture("application", 0, [] { return app_icon(128); }),
                Rect::from_size(cell_corner(kIconCount + 7), {128, 128}));
}

TEST(Icons, NoTwoLookAlikeAtSmallSizeInEitherTheme) {
  // The sheet is 28 cells by 13, or 1232 by 572 points. More rows of icons need a taller sheet, or
  // the last cells fall outside the picture.
  UiHarness h(draw_contact_sheet, Vec2{2 * kColumns, 13} * kCell);
  for (const Theme theme : {Theme::Light, Theme::Dark}) {
    h.set_theme(theme);
    h.keep_picture(theme == Theme::Light ? "icons-light" : "icons-dark");
    const RgbaImage sheet = h.picture();
    std::map<Bytes, std::size_t> seen;
    // One cell more than there are icons: none may look like an empty one either.
    for (std::size_t i = 0; i <= kIconCount; ++i) {
      // Looks at the small cell alone. The monogram that follows the last icon is drawn large, so
      // its small cell is the empty one compared here.
      const auto [first, is_new] =
          seen.emplace(pixels_in(sheet, Rect::from_size(cell_corner(i) + Vec2{kCell, 0}, {kCell, kCell})), i);
      EXPECT_TRUE(is_new) << "icons " << first->second << " and " << i;
    }
  }
}

TEST(Icons, AreFoundByExactCommandId) {
  EXPECT_EQ(command_icon("pushpull"), Icon::PushPull);
  EXPECT_EQ(command_icon("tag_move"), Icon::TagFolder);
  // Case, blanks and underscores all count, and an extension's command gets no icon from its last
  // part.
  for (const char* other : {"", "push_pull", "Pushpull", "pushpull ", "ext.a.line"}) {
    EXPECT_EQ(command_icon(other), std::nullopt) << other;
  }
}

TEST(Icons, ShadesRunFromLightToDarkInBothThemes) {
  const auto shades = [](Theme theme) {
    const IconColours colours(kit::palette_of(theme));
    return std::vector{colours.shade_light, colours.shade_mid, colours.shade_dark};
  };
  EXPECT_EQ(shades(Theme::Dark), (std::vector<Rgba8>{{126, 127, 133}, {100, 102, 108}, {74, 76, 83}}));
  EXPECT_EQ(shades(Theme::Light), (std::vector<Rgba8>{{251, 250, 247}, {222, 221, 218}, {193, 192, 189}}));
}

// Zero, negative, infinite and undefined scales give 1, and so does 1e-310, which is positive but
// too small to be of use. Other values are held between 0.25 and 16.
TEST(Icons, DrawAtOnePixelAPointWhenTheDisplayScaleIsNoUsableNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const auto& [reported, used] : {std::pair{0.0, 1.0},
                                       {-2.0, 1.0},
                                       {nan, 1.0},
                                       {inf, 1.0},
                                       {1e-310, 1.0},
                                       {0.1, 0.25},
                                       {1.5, 1.5},
                                       {100.0, 16.0}}) {
    EXPECT_EQ(icon_pixels_per_point(reported), used) << reported;
  }
}

TEST(Icons, StrokesGrowWithTheSquareUpToAFixedSize) {
  // The stroke depends on both numbers and not just on their product: 40 points at scale 1 give 2
  // pixels, 20 points at scale 2 give 3. It stops growing with the side at 21, never falls below 1
  // here, and reaches 64 at scale 16.
  const std::tuple<double, double, double> cases[]{{20, 1, 1},      {20, 2, 3},       {40, 1, 2}, {4096, 1, 21},
                                                   {10'000, 1, 21}, {10'000, 16, 64}, {0, 1, 1}};
  for (const auto& [side, pixels_per_point, stroke] : cases) {
    EXPECT_EQ(icon_stroke_pixels(side, pixels_per_point), stroke) << side << " at " << pixels_per_point;
  }
}

TEST(AppIcon, IsARoundedTileOfABoundedSize) {
  for (const auto& [asked, side] : {std::pair{0U, 16U}, {96U, 96U}, {1000U, 512U}}) {
    const RgbaImage icon = app_icon(asked);
    // Stops on a wrong size, as the pixels read below might then lie outside the image.
    ASSERT_EQ(icon.width, side);
    ASSERT_EQ(icon.pixels.size(), side * side * 4);
    // The corner is clear because the tile is rounded, and the middle is opaque.
    EXPECT_EQ(icon.at(0, 0)[3], 0);
    EXPECT_EQ(icon.at(side / 2, side / 2)[3], 255);
  }
}

}  // namespace
}  // namespace qm::ui
