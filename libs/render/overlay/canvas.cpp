/*
 * Paints lines, rectangles and triangles by breaking each into column ranges on single rows, which
 * `blend_row` then cuts and colours. Shapes keep the coordinates of the whole picture until that
 * last step subtracts `first_row`, which is what lets separate strips agree.
 */
#include "render/overlay/canvas.h"

#include <cmath>
#include <cstddef>

#include "render/dash_pattern.h"
#include "render/pixel.h"
#include "render/raster/scan.h"

namespace qm {
namespace {

PixelRange columns_of(const PictureRows& target) { return {0, static_cast<int>(target.image.width)}; }
/// The rows of the picture that `target` holds.
PixelRange rows_of(const PictureRows& target) {
  return {target.first_row, target.first_row + static_cast<int>(target.image.height)};
}

// The last bounds check for every shape: a row that is not held is skipped and the columns are
// cut, so callers may pass places outside the image. With `first_row` at 32, picture row 40 is
// image row 8.
void blend_row(PictureRows target, int y, PixelRange columns, Rgba8 colour, float opacity) {
  if (!rows_of(target).contains(y)) return;
  const auto row = static_cast<std::size_t>(y - target.first_row);
  columns = columns.within(columns_of(target));
  RgbaImage& image = target.image;
  for (int x = columns.begin; x < columns.end; ++x) {
    const auto column = static_cast<std::size_t>(x);
    set_pixel(image, column, row, tinted(pixel_at(image, column, row), colour, opacity));
  }
}

}  // namespace

void draw_line_2d(PictureRows target, Vec2 from, Vec2 to, Rgba8 colour, Pen2d pen) {
  // Cut to the whole picture, not to the rows held, so that every strip walks the same steps.
  const Vec2 size{static_cast<double>(target.image.width), static_cast<double>(target.picture_height)};
  // The margin of 2 keeps steps just outside the picture, since the second pixel of a thick line
  // at x = -1 still lands in column 0.
  const auto kept = clip_to_window(from, to, Aabb2{{}, size}.grown(2));
  if (!kept) return;
  const LineSteps steps(lerp(from, to, (*kept)[0]), lerp(from, to, (*kept)[1]));
  for (int step = 0; step <= steps.last(); ++step) {
    const Vec2 point = steps.at(step);
    // From the uncut start, so that the dashes stay in place when the picture's edge moves.
    if (pen == Pen2d::Dashed && !tag_dash_on(DashStyle::Dashed, static_cast<float>(distance(from, point)))) continue;
    const int x = pixel_of(point.x);
    const int y = pixel_of(point.y);
    const bool thick = pen == Pen2d::Thick;
    // The second pixel goes across the line's course: to the right of a steep line, below a flat
    // one. Placed along the course, it would not widen the line.
    blend_row(target, y, {x, thick && !steps.is_flat() ? x + 2 : x + 1}, colour, 1);
    if (thick && steps.is_flat()) blend_row(target, y + 1, {x, x + 1}, colour, 1);
  }
}

void fill_rect_blend(PictureRows target, const Aabb2& rectangle, Rgba8 colour, float opacity) {
  // An infinite or NaN corner makes the size non-finite too, and is stopped here before it can
  // become a pixel range.
  if (!is_finite(rectangle.size())) return;
  // Rounding outward takes in partly touched pixels: 2.3 to 4.1 becomes 2 to 5, which is columns
  // 2, 3 and 4.
  const PixelRange columns =
      centres_between(std::floor(rectangle.min.x), std::ceil(rectangle.max.x), columns_of(target));
  const PixelRange rows = centres_between(std::floor(rectangle.min.y), std::ceil(rectangle.max.y), rows_of(target));
  for (int y = rows.begin; y < rows.end; ++y) blend_row(target, y, columns, colour, opacity);
}

void fill_triangle_2d(PictureRows target, Vec2 a, Vec2 b, Vec2 c, Rgba8 colour) {
  const auto scan = TriangleScan::of(a, b, c);
  if (!scan) return;
  // Only the rows held are walked, so a strip does no work for the rest of the triangle.
  const PixelRange rows = scan->rows(rows_of(target));
  for (int y = rows.begin; y < rows.end; ++y) blend_row(target, y, scan->columns(y, columns_of(target)), colour, 1);
}

}  // namespace qm
