/*
 * Draws the picture of a sprig for one kind of plant quad. `plant_texture` paints a twig on a
 * transparent canvas, then needles or leaves, then flowers, and later strokes cover earlier ones.
 * `twig_x` and `twig_y` give the curve that all of these hang on, in pixels of a 256 square with y
 * pointing down. The random sequence starts from the species and the kind alone, so the appearance
 * changes the foliage colour but not the drawing.
 */
#include "trace/plants/plant_texture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/hash.h"
#include "model/garden/plant_growth.h"
#include "model/garden/plant_library.h"

namespace qm {
namespace {

constexpr Rgba8 kDefaultFlower{240, 240, 235, 255};
constexpr Rgba8 kFlowerHeart{230, 190, 60, 255};
constexpr double kPi = std::numbers::pi;

// Factors above 1 lighten the colour, and the clamp stops a channel from wrapping round: 1.2 * 240
// gives 255. The result is opaque.
Rgba8 scaled(double k, Rgba8 c) {
  const auto channel = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(k * v), 0.0, 255.0));
  };
  return {channel(c.r), channel(c.g), channel(c.b), 255};
}

class Canvas {
 public:
  // Zeroed bytes have zero alpha, so what is not painted stays transparent.
  Canvas() : image_{kPlantTextureSide, kPlantTextureSide, Bytes(4 * kPlantTextureSide * kPlantTextureSide, 0)} {}

  void paint(double x, double y, Rgba8 c) {
    // Strokes may run over the edge; what falls outside, NaN included, is dropped here.
    if (!(x >= 0 && x < kPlantTextureSide && y >= 0 && y < kPlantTextureSide)) return;
    std::uint8_t* p = image_.at(static_cast<std::size_t>(std::floor(x)), static_cast<std::size_t>(std::floor(y)));
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
  }

  RgbaImage take() { return std::move(image_); }

 private:
  RgbaImage image_;
};

// `s` runs from the foot, 0, to the tip, 1. The twig bows 10 pixels sideways at its middle and
// climbs from y = 250.88 to 20.48.
double twig_x(double s) { return 128 + 10 * std::sin(kPi * s); }
double twig_y(double s) { return 256 * (0.98 - 0.9 * s); }

void paint_needles(Canvas& canvas, ShapeRandom& random, Rgba8 foliage) {
  for (int i = 0; i < 140; ++i) {
    const double s = random.range(0.05, 0.95);
    // Measured from straight up, in radians; every second needle goes to the other side.
    double a = random.range(0.6, 1.2);
    if (i % 2 == 1) a = -a;
    const int n = static_cast<int>(std::floor(random.range(0.12, 0.2) * 256));
    const Rgba8 colour = scaled(random.range(0.75, 1.15), foliage);
    for (int j = 0; j < n; ++j) {
      const double px = twig_x(s) + j * std::sin(a), py = twig_y(s) - j * std::cos(a);
      canvas.paint(px, py, colour);
      // Makes the needle two pixels wide.
      canvas.paint(px + 1, py, colour);
    }
  }
}

void paint_leaves(Canvas& canvas, ShapeRandom& random, Rgba8 foliage) {
  for (int i = 0; i < 26; ++i) {
    // Even steps along the twig, so that leaves leave no chance gaps.
    const double s = 0.95 * (i + 0.5) / 26;
    double a = random.range(0.5, 1.1);
    if (i % 2 == 1) a = -a;
    const double lf = random.range(0.24, 0.34) * 256;
    const double g = random.range(0.78, 1.18);
    // Unit vector from the leaf's base to its tip; y is negative because rows count downwards.
    const double dx = std::sin(a), dy = -std::cos(a);
    const double ox = twig_x(s), oy = twig_y(s);
    // Only the square that can hold the leaf is scanned, cut to the picture.
    const auto from = [&](double o) { return static_cast<int>(std::ceil(std::max(o - lf, 0.0))); };
    const auto to = [&](double o) { return std::min(o + lf, 256.0); };
    for (int py = from(oy); py < to(oy); ++py) {
      for (int px = from(ox); px < to(ox); ++px) {
        const double ex = px + 0.5 - ox, ey = py + 0.5 - oy;
        const double along = dx * ex + dy * ey;
        // Within these bounds the sine below is positive, as a fractional power requires.
        if (!(along > 0 && along < lf)) continue;
        const double across = std::abs(ey * dx - ex * dy);
        // Half the leaf's width at this point: nothing at the ends, and 18 pixels in the middle of
        // a leaf 80 long.
        const double hw = std::pow(std::sin(kPi * along / lf), 0.8) * lf * 0.45 * 0.5;
        if (!(across < hw)) continue;
        // Brightest along the middle, 1.07 * g, and falling to 0.82 * g at the edge; the next line
        // darkens a thin midrib.
        double shade = ((1 - across / hw) * 0.25 + 0.82) * g;
        if (across < 0.8) shade *= 0.85;
        canvas.paint(px, py, scaled(shade, foliage));
      }
    }
  }
}

void paint_flowers(Canvas& canvas, ShapeRandom& random, Rgba8 flower, int count) {
  for (int i = 0; i < count; ++i) {
    const double s = random.range(0.1, 1.0);
    const double cx = twig_x(s) + random.range(-0.18, 0.18) * 256;
    const double cy = twig_y(s) + random.range(-0.12, 0.12) * 256;
    const double r = random.range(0.035, 0.06) * 256, pr = 0.55 * r;
    for (int p = 0; p < 5; ++p) {
      // Five petals a fifth of a turn apart, each shifted by up to one radian.
      const double angle = random.range(0, 1) + 2 * kPi * p / 5;
      const double px = cx + 0.6 * r * std::cos(angle), py = cy + 0.6 * r * std::sin(angle);
      for (double dy = -pr; dy <= pr; dy += 1) {
        for (double dx = -pr; dx <= pr; dx += 1) {
          if (dx * dx + dy * dy > pr * pr) continue;
          const double shade = random.range(0.92, 1.05);
          canvas.paint(px + dx, py + dy, scaled(shade, flower));
        }
      }
    }
    // Comes after the petals, which would otherwise cover it.
    canvas.paint(cx, cy, kFlowerHeart);
  }
}

}  // namespace

RgbaImage plant_texture(const PlantRecord& species, const PlantAppearance& look, PlantQuadKind kind) {
  Canvas canvas;
  const Rgba8 twig = scaled(0.9, species.bark);
  for (int i = 0; i < 400; ++i) {
    // 400 steps over about 230 rows leave no gaps in the twig.
    const double s = i / 400.0;
    for (const double dx : {-1.0, 0.0, 1.0}) canvas.paint(twig_x(s) + dx, twig_y(s), twig);
  }
  ShapeRandom random(fnv1a_64(species.id) ^ static_cast<std::uint64_t>(kind));
  const Rgba8 flower = species.flower_color.value_or(kDefaultFlower);
  if (kind != PlantQuadKind::BareFlower) {
    // Needles are for conical plants that are not deciduous; a deciduous conical tree gets leaves.
    if (species.habit == PlantHabit::Conical && species.foliage != Foliage::Deciduous) {
      paint_needles(canvas, random, look.colour);
    } else {
      paint_leaves(canvas, random, look.colour);
    }
  }
  if (kind != PlantQuadKind::Leaf) {
    // Fewer flowers where they share the picture with leaves.
    paint_flowers(canvas, random, flower, kind == PlantQuadKind::FlowerAmongLeaves ? 12 : 26);
  }
  return canvas.take();
}

}  // namespace qm
