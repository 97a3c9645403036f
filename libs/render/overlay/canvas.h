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

/// Some whole rows of a picture, held in an image of their own whose top row is row `first_row` of the picture. A shape
/// painted on each strip of a picture in turn leaves the pixels it leaves when painted on the whole.
struct PictureRows {
  PictureRows(RgbaImage& whole) : image(whole), picture_height(static_cast<int>(whole.height)) {}
  PictureRows(RgbaImage& rows, int first_row, int picture_height)
      : image(rows), first_row(first_row), picture_height(picture_height) {}

  RgbaImage& image;
  int first_row = 0;
  int picture_height = 0;
};

void draw_line_2d(PictureRows target, Vec2 from, Vec2 to, Rgba8 colour, Pen2d pen = Pen2d::Thin);

/// Moves every pixel that `rectangle` touches a fraction of the way to `colour`.
void fill_rect_blend(PictureRows target, const Aabb2& rectangle, Rgba8 colour, float opacity = 1);

void fill_triangle_2d(PictureRows target, Vec2 a, Vec2 b, Vec2 c, Rgba8 colour);

}  // namespace qm
