/*
 * Draws the icon without a graphics library: for each pixel centre it works out the distance to a
 * shape's edge and blends the colour by how far the pixel is covered. Shapes are given in a unit
 * square, so the same numbers serve every size. The order of painting matters, since later shapes
 * cover earlier ones. The tile must come first, because it alone writes alpha and replaces the
 * colour of every pixel.
 */
#include "ui/app/app_icon.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/function_ref.h"
#include "color/color.h"
#include "geom/vec.h"

namespace qm::ui {
namespace {

/// Paints smooth shapes on a square whose sides run from 0 to 1, y downwards.
class IconCanvas {
 public:
  // Starting the product with a `size_t` keeps it from being worked out in 32 bits.
  explicit IconCanvas(std::uint32_t size) : image_{size, size, Bytes(std::size_t{4} * size * size)} {}

  /// The first shape, which gives the icon its outline. Later ones lie within it.
  void tile(double margin, double radius, Rgba8 colour) {
    // Half the straight part of a side: margin 0.03 and radius 0.2 leave 0.27. At x = 0.97, y =
    // 0.5 `beyond` is (0.2, 0), and less the radius that is 0, right on the edge.
    const double straight = 0.5 - margin - radius;
    each_pixel({0, 0}, {1, 1}, [&](Vec2 p, std::uint8_t* pixel) {
      const Vec2 beyond{std::max(std::abs(p.x - 0.5) - straight, 0.0), std::max(std::abs(p.y - 0.5) - straight, 0.0)};
      // Full colour even at the rim, so that its softness lies in alpha alone and no black is
      // mixed in.
      blend(pixel, colour, 1);
      pixel[3] = static_cast<std::uint8_t>(std::lround(255 * coverage(std::hypot(beyond.x, beyond.y) - radius)));
    });
  }

  /// A line with round ends; one without length is a dot.
  void line(Vec2 from, Vec2 to, double width, Rgba8 colour) {
    const Vec2 run = to - from;
    // The floor keeps the division below from being 0 / 0 for a dot; the share along the line is
    // then 0.
    const double squared = std::max(run.x * run.x + run.y * run.y, 1e-12);
    const Vec2 low{std::min(from.x, to.x) - width, std::min(from.y, to.y) - width};
    const Vec2 high{std::max(from.x, to.x) + width, std::max(from.y, to.y) + width};
    each_pixel(low, high, [&](Vec2 p, std::uint8_t* pixel) {
      const Vec2 offset = p - from;
      const Vec2 aside = offset - run * std::clamp((offset.x * run.x + offset.y * run.y) / squared, 0.0, 1.0);
      blend(pixel, colour, coverage(std::hypot(aside.x, aside.y) - width / 2));
    });
  }

  /// A convex polygon, clockwise.
  void polygon(std::initializer_list<Vec2> corners, Rgba8 colour) {
    each_pixel({0, 0}, {1, 1}, [&](Vec2 p, std::uint8_t* pixel) {
      // Area over edge length is the signed distance to that edge's line, positive outside for
      // clockwise corners with y downwards. The largest counts, as a point lies in a convex shape
      // only if it is inside every edge. Starting from the last corner closes the outline.
      double outside = -1;
      Vec2 from = *std::rbegin(corners);
      for (const Vec2 to : corners) {
        const double area = (p.x - from.x) * (to.y - from.y) - (p.y - from.y) * (to.x - from.x);
        outside = std::max(outside, area / std::hypot(to.x - from.x, to.y - from.y));
        from = to;
      }
      blend(pixel, colour, coverage(outside));
    });
  }

  RgbaImage take() && { return std::move(image_); }

 private:
  // Scales the distance to pixels and fades over one pixel: 1 from half a pixel inside, 0.5 on the
  // edge, 0 from half a pixel outside.
  double coverage(double distance_outside) const { return std::clamp(0.5 - distance_outside * image_.width, 0.0, 1.0); }

  static void blend(std::uint8_t* pixel, Rgba8 colour, double coverage) {
    const Rgba8 mixed = lerp_rgba8({pixel[0], pixel[1], pixel[2]}, colour, static_cast<float>(coverage));
    std::ranges::copy(std::initializer_list{mixed.r, mixed.g, mixed.b}, pixel);
  }

  void each_pixel(Vec2 low, Vec2 high, FunctionRef<void(Vec2, std::uint8_t*)> visit) {
    const double size = image_.width;
    // Lines may reach past the square, so the position is clamped before the cast, which is
    // undefined for negative values. At size 64, 1.0 gives index 63.
    const auto index = [&](double at) { return static_cast<std::size_t>(std::clamp(at * size, 0.0, size - 1)); };
    for (std::size_t y = index(low.y), last_y = index(high.y); y <= last_y; ++y) {
      for (std::size_t x = index(low.x), last_x = index(high.x); x <= last_x; ++x) {
        visit({(x + 0.5) / size, (y + 0.5) / size}, image_.at(x, y));
      }
    }
  }

  RgbaImage image_;
};

constexpr Rgba8 kOrange{255, 159, 46};

// The corners of the cube's top, and how far it reaches down.
constexpr Vec2 kBack{0.5, 0.37}, kRight{0.76, 0.5}, kFront{0.5, 0.63}, kLeft{0.24, 0.5};
constexpr Vec2 kDown{0, 0.24};

void paint_tile(IconCanvas& canvas) {
  canvas.tile(0.03, 0.2, {20, 38, 74});
  for (const double at : {0.2, 0.35, 0.5, 0.65, 0.8}) {
    canvas.line({at, 0}, {at, 1}, 0.008, {33, 55, 98});
    canvas.line({0, at}, {1, at}, 0.008, {33, 55, 98});
  }
}

void paint_cube(IconCanvas& canvas) {
  // The left side's colour fills the whole outline first; the right side and the top are then laid
  // over it.
  canvas.polygon({kBack, kRight, kRight + kDown, kFront + kDown, kLeft + kDown, kLeft}, {59, 130, 240});
  canvas.polygon({kFront, kRight, kRight + kDown, kFront + kDown}, {37, 94, 196});
  canvas.polygon({kBack, kRight, kFront, kLeft}, {134, 184, 255});
}

void paint_lifted_top(IconCanvas& canvas) {
  constexpr Vec2 kLift{0, -0.22};
  Vec2 from = kLeft;
  for (const Vec2 to : {kBack, kRight, kFront, kLeft}) {
    const auto along = [&](double share) { return from + kLift + (to - from) * share; };
    // Dashes cover 0 to 0.2, 0.4 to 0.6 and 0.8 to 1 of each edge, so they meet at the corners.
    for (const double start : {0.0, 0.4, 0.8}) canvas.line(along(start), along(start + 0.2), 0.02, {255, 255, 255});
    from = to;
  }
}

void paint_arrow(IconCanvas& canvas) {
  canvas.line({0.5, 0.5}, {0.5, 0.32}, 0.045, kOrange);
  canvas.polygon({{0.5, 0.215}, {0.58, 0.335}, {0.42, 0.335}}, kOrange);
  canvas.line(kFront, kFront, 0.07, kOrange);
}

}  // namespace

RgbaImage app_icon(std::uint32_t size) {
  IconCanvas canvas(std::clamp(size, 16u, 512u));
  paint_tile(canvas);
  paint_cube(canvas);
  paint_lifted_top(canvas);
  paint_arrow(canvas);
  return std::move(canvas).take();
}

}  // namespace qm::ui
