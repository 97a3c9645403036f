#pragma once

#include "color/color.h"
#include "geom/aabb.h"
#include "geom/vec.h"
#include "image/image.h"

// Flat shapes on a finished image, in its pixels. They are cut to the image and leave its alpha as it is.

namespace qm {

enum class Pen2d {
  Thin,
  Thick,  ///< Two pixels wide.
  Dashed
};

void draw_line_2d(RgbaImage& image, Vec2 from, Vec2 to, Rgba8 colour, Pen2d pen = Pen2d::Thin);

/// Moves every pixel that `rectangle` touches a fraction of the way to `colour`.
void fill_rect_blend(RgbaImage& image, const Aabb2& rectangle, Rgba8 colour, float opacity = 1);

void fill_triangle_2d(RgbaImage& image, Vec2 a, Vec2 b, Vec2 c, Rgba8 colour);

}  // namespace qm
