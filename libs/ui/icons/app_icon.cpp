/*
 * Paints the icon as shapes in a square of 256 units, renders that through the software painter,
 * and then sets the transparency pixel by pixel. The tile goes first because the emblem lies on
 * top of it. The cut-out must come last, since it overwrites the alpha of the finished image.
 */
#include "ui/icons/app_icon.h"

#include <algorithm>

#include "desktop/software_painter.h"
#include "ui/kit/ui.h"

namespace qm::ui {
namespace {

constexpr double kSide = 256;
constexpr double kTileMargin = 8;
constexpr double kTileRadius = 52;

void paint_tile(const kit::Painter& painter) {
  constexpr Rgba8 kTop{30, 56, 112};
  constexpr Rgba8 kBottom{14, 26, 60};
  painter.gradient({{0, 0}, {kSide, kSide}}, kTop, kTop, kBottom, kBottom);
  // A line thinner than a pixel fades in proportion: at 0.0625 pixels a unit it is 0.09 pixels
  // wide, so its opacity drops from 0.07 to about 0.0066.
  const kit::Stroke grid{1.5, kit::faded(kit::kWhite, 0.07 * std::min(1.5 * painter.pixels_per_point(), 1.0))};
  for (double at = 32; at < kSide; at += 32) {
    painter.line({at, 0}, {at, kSide}, grid);
    painter.line({0, at}, {kSide, at}, grid);
  }
}

/// A cube whose top is being pulled up.
void paint_emblem(const kit::Painter& painter) {
  constexpr Rgba8 kOrange{255, 150, 40};
  painter.polygon({{128, 98}, {196, 130}, {196, 194}, {128, 226}, {60, 194}, {60, 130}}, {59, 130, 240});
  painter.polygon({{128, 162}, {196, 130}, {196, 194}, {128, 226}}, {36, 92, 200});
  painter.polygon({{128, 98}, {196, 130}, {128, 162}, {60, 130}}, {132, 182, 255});
  painter.dashed_line({{128, 114}, {60, 82}, {128, 50}, {196, 82}, {128, 114}}, {4, kit::kWhite}, 11, 7.8);
  painter.rect({{122, 56}, {134, 132}}, 5, kOrange);
  painter.polygon({{128, 26}, {152, 64}, {104, 64}}, kOrange);
  painter.circle({128, 162}, 9, kOrange, {3, kit::kWhite});
}

/// Makes all but the rounded tile transparent.
void cut_out_tile(RgbaImage& image, double scale) {
  // The rounded tile is all that lies within the radius of this inner square. It runs from 60 to
  // 196, so the tile's right edge is at 196 + 52 = 248, the margin of 8 from 256.
  const kit::Rect core = kit::Rect{{0, 0}, {kSide, kSide}}.shrunk(kTileMargin + kTileRadius);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // Measures from the pixel's centre, taken back to the units of the drawing.
      const Vec2 at = Vec2{x + 0.5, y + 0.5} / scale;
      const Vec2 nearest{std::clamp(at.x, core.min.x, core.max.x), std::clamp(at.y, core.min.y, core.max.y)};
      // The distance to the edge in pixels becomes a ramp one pixel wide: 0.5 on the edge, 1 half
      // a pixel inside and 0 half a pixel outside.
      image.at(x, y)[3] = channel_from_float(static_cast<float>((kTileRadius - distance(at, nearest)) * scale + 0.5));
    }
  }
}

}  // namespace

RgbaImage app_icon(std::uint32_t size) {
  // A size of 64 gives 0.25, and one of 1000 is held at 512 and gives 2.
  const double scale = std::clamp(size, 16U, 512U) / kSide;
  kit::Context context;
  context.begin_frame({.size = {kSide, kSide}, .scale = scale});
  paint_tile(context.root().painter());
  paint_emblem(context.root().painter());
  RgbaImage image = desktop::paint_in_software(context.end_frame().picture);
  cut_out_tile(image, scale);
  return image;
}

}  // namespace qm::ui
