/*
 * Maps drawings in a square of 20 units to the screen and hands them to the painter, with edges
 * placed on whole pixels. `IconCanvas::within` is the way to get a canvas, and it fixes the scale
 * and the stroke width for good; only `mirror` changes the mapping afterwards. The methods that
 * build an `IconPath` do the mapping, so those that draw one must not map it again. A path built
 * before `mirror` therefore keeps its side.
 */
#include "ui/icons/canvas.h"

#include <algorithm>
#include <cmath>

namespace qm::ui {
namespace {

using kit::mix_colour;

constexpr double kSide = 20;
/// An arrowhead's length and half its width, in units, and how far its line stops short of the tip.
constexpr double kHeadLength = 4.5;
constexpr double kHeadHalfWidth = 2.5;
// This is 2.7 units, so the line still runs 1.8 units under the head and leaves no gap. Its blunt
// end is hidden where the head is already 3 units wide.
constexpr double kHeadOverlap = 0.6 * kHeadLength;

double luminance(Rgba8 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

/// Takes `length` off the end of a line, and returns the point where it now ends.
Vec2 shorten(std::vector<Vec2>& points, double length) {
  // Drops each last stretch that the length swallows whole but keeps two points, which the caller
  // must supply. On a line through 0, 5 and 6, a length of 2 drops the 6, and the remaining 1
  // moves the end from 5 to 4.
  while (points.size() > 2 && distance(points.back(), points.end()[-2]) <= length) {
    length -= distance(points.back(), points.end()[-2]);
    points.pop_back();
  }
  // Two equal points give no direction, and the end then stays where it is.
  const Vec2 back = vec2_normalize_checked(points.end()[-2] - points.back()).value_or(Vec2{});
  return points.back() += back * length;
}

}  // namespace

double icon_pixels_per_point(double reported) {
  // `std::isnormal` refuses zero, infinity and NaN in one test, so the clamp below only meets
  // usable numbers.
  if (!std::isnormal(reported) || reported < 0) return 1;
  return std::clamp(reported, 0.25, 16.0);
}

double icon_stroke_pixels(double side, double pixels_per_point) {
  constexpr double kLargestStrokedSide = 4096;
  const double stroked = std::isinf(side) ? 0 : std::clamp(side, 0.0, kLargestStrokedSide);
  // The stroke grows with the square root of the side, so large icons do not turn heavy. At one
  // pixel a point a side of 20 gives 1.5, which rounds down to 1, and a side of 80 gives 3. An
  // infinite side counts as 0 and gets the least width, 1.
  return std::clamp(std::ceil(std::sqrt(stroked / kSide) * 1.5 * pixels_per_point - 0.5), 1.0, 64.0);
}

// Members are initialised in the order of their declaration, and `tint` reads `paper` while the
// shades read `dark`, so the plain colours must stay declared first. Ink is the darker colour in a
// light theme, where its share rises from 0 to 0.28 between top and right; in a dark theme it is
// the lighter one, and the share falls from 0.34 to 0.
IconColours::IconColours(const kit::Palette& palette)
    : ink(palette.icon_ink),
      paper(palette.icon_paper),
      accent(palette.icon_accent),
      muted(palette.text_weak),
      red(palette.icon_red),
      green(palette.icon_green),
      blue(palette.icon_blue),
      pink(palette.icon_pink),
      yellow(palette.icon_yellow),
      dark(luminance(paper) < luminance(ink)),
      accent_soft(tint(accent, 0.42)),
      green_soft(tint(green, 0.45)),
      blue_soft(tint(blue, 0.5)),
      brown(mix_colour(mix_colour(pink, yellow, 0.4), dark ? paper : ink, 0.45)),
      orange(mix_colour(pink, yellow, 0.55)),
      shade_light(tint(ink, dark ? 0.34 : 0)),
      shade_mid(tint(ink, dark ? 0.17 : 0.14)),
      shade_dark(tint(ink, dark ? 0 : 0.28)) {}

IconPath operator+(IconPath first, const IconPath& second) {
  first.points.insert(first.points.end(), second.points.begin(), second.points.end());
  return first;
}

std::optional<IconCanvas> IconCanvas::within(const kit::Painter& painter, const kit::Rect& rect,
                                             const kit::Palette& palette) {
  // A rectangle wholly outside the clip gives no canvas either, which spares the caller drawing
  // what nobody sees.
  if (rect.empty() || !is_finite(rect.size()) || !painter.clip().overlaps(rect)) return std::nullopt;
  const double side = std::min(rect.width(), rect.height());
  return IconCanvas(painter, kit::Rect::from_centre(rect.centre(), {side, side}), palette);
}

// `stroke_pixels_` is worked out from `pixels_per_point_`, so that member must stay declared
// before it.
IconCanvas::IconCanvas(const kit::Painter& painter, const kit::Rect& square, const kit::Palette& palette)
    : IconColours(palette),
      painter_(painter),
      origin_(square.min),
      pixels_per_point_(icon_pixels_per_point(painter.pixels_per_point())),
      scale_(square.width() / kSide),
      stroke_pixels_(icon_stroke_pixels(square.width(), pixels_per_point_)) {}

Vec2 IconCanvas::to_screen(Vec2 point) const {
  // Mirroring happens in units, before the scale: an x of 3 becomes 17.
  return origin_ + Vec2{mirrored_ ? kSide - point.x : point.x, point.y} * scale_;
}

Vec2 IconCanvas::snapped(Vec2 point, double pixels_wide) const {
  // The offset is 0.5 for an odd width and 0 for an even one. A point at pixel 7.3 goes to 7.5 for
  // a stroke of 3 pixels and to 7 for one of 2, so both edges of the stroke fall between pixels.
  const double offset = std::fmod(pixels_wide, 2) / 2;
  const Vec2 pixel = to_screen(point) * pixels_per_point_;
  return Vec2{std::round(pixel.x - offset) + offset, std::round(pixel.y - offset) + offset} / pixels_per_point_;
}

double IconCanvas::whole_pixels(double units, double at_least) const {
  return std::max(std::round(units * scale_ * pixels_per_point_), at_least);
}

IconPath IconCanvas::path(kit::Points points) const {
  IconPath mapped;
  for (const Vec2 point : points) mapped.points.push_back(snapped(point, stroke_pixels_));
  return mapped;
}

IconPath IconCanvas::arc(Vec2 centre, double radius, double from, double to) const {
  return ellipse(centre, {radius, radius}, from, to);
}

IconPath IconCanvas::ellipse(Vec2 centre, Vec2 radii, double from, double to) const {
  // Only the centre and the radii are snapped; snapping each point would make the curve jagged.
  const Vec2 middle = snapped(centre, stroke_pixels_);
  const Vec2 pixels{whole_pixels(radii.x, 1), whole_pixels(radii.y, 1)};
  // The larger radius gives at least the true length of the arc, and one step covers about 1.5
  // pixels of it. A full circle with a radius of 8 pixels is 50.3 long and gets 34 steps.
  const double length = std::max(pixels.x, pixels.y) * to_radians(std::abs(to - from));
  const int steps = static_cast<int>(std::clamp(std::ceil(length / 1.5), 6.0, 160.0));
  IconPath mapped;
  for (int i = 0; i <= steps; ++i) {
    const double angle = to_radians(from + (to - from) * i / steps);
    // The centre is already mirrored, so the offset has to be mirrored on its own.
    const Vec2 offset{(mirrored_ ? -pixels.x : pixels.x) * std::cos(angle), pixels.y * std::sin(angle)};
    mapped.points.push_back(middle + offset / pixels_per_point_);
  }
  return mapped;
}

IconPath IconCanvas::curve(int steps, FunctionRef<Vec2(double)> at) const {
  IconPath mapped;
  for (int i = 0; i <= steps; ++i) mapped.points.push_back(to_screen(at(static_cast<double>(i) / steps)));
  return mapped;
}

void IconCanvas::round_cap(Vec2 at, Rgba8 colour) const {
  // Strokes of a single pixel go without a cap.
  if (stroke_pixels_ >= 2) painter_.circle(at, pen(colour).width / 2, colour);
}

void IconCanvas::line(const IconPath& path, Rgba8 colour) const {
  if (path.points.size() < 2) return;
  painter_.polyline(path.points, pen(colour));
  round_cap(path.points.front(), colour);
  round_cap(path.points.back(), colour);
}

void IconCanvas::dashed(const IconPath& path, Rgba8 colour) const {
  painter_.dashed_line(path.points, pen(colour), whole_pixels(2, 1) / pixels_per_point_,
                       whole_pixels(1.5, 1) / pixels_per_point_);
}

void IconCanvas::dashed_rect(Vec2 min, Vec2 max, Rgba8 colour) const {
  // The first corner is repeated because a dashed path is not closed by itself.
  dashed({min, {max.x, min.y}, max, {min.x, max.y}, min}, colour);
}

void IconCanvas::arrow(const IconPath& path, Rgba8 colour) const {
  if (path.points.size() < 2) return;
  const Vec2 tip = path.points.back();
  // A copy, because `shorten` changes its points; the tip is kept from the path as given.
  std::vector<Vec2> shaft = path.points;
  // On a curve the head points along the stretch that it covers.
  const auto along = vec2_normalize_checked(tip - shorten(shaft, kHeadOverlap * scale_));
  // When the shortened end still lies on the tip there is no direction for a head, and nothing is
  // drawn.
  if (!along) return;
  // Only the start gets a round cap, as the head covers the other end.
  painter_.polyline(shaft, pen(colour));
  round_cap(shaft.front(), colour);
  const Vec2 base = tip - *along * (kHeadLength * scale_);
  const Vec2 wing = left_normal(*along) * (kHeadHalfWidth * scale_);
  painter_.polygon({tip, base + wing, base - wing}, colour);
}

void IconCanvas::shape(const IconPath& path, Rgba8 fill, Rgba8 stroke) const {
  painter_.polygon(path.points, fill, pen(stroke));
}

void IconCanvas::rect(Vec2 min, Vec2 max, Rgba8 fill, Rgba8 stroke, double radius) const {
  // Without an outline the corners snap to the edges of pixels, which keeps the fill sharp, and
  // `half` is 0.
  const double pixels = stroke == kNoColour ? 0 : stroke_pixels_;
  // The painter keeps an outline inside its rectangle; ours is centred on the edge.
  const double half = pixels / pixels_per_point_ / 2;
  // Mirroring puts `min` to the right of `max`, so the box is made from two opposite corners,
  // whichever way round they are.
  const kit::Rect box = kit::Rect::between(snapped(min, pixels), snapped(max, pixels));
  painter_.rect(box.expanded(half), radius > 0 ? std::round(radius * scale_) + half : 0, fill, pen(stroke));
}

void IconCanvas::circle(Vec2 centre, double radius, Rgba8 fill, Rgba8 stroke) const {
  painter_.circle(snapped(centre, stroke_pixels_), whole_pixels(radius, 1) / pixels_per_point_, fill, pen(stroke));
}

void IconCanvas::dot(Vec2 centre, double radius, Rgba8 colour) const {
  // The diameter is made whole, not the radius, and the centre is snapped to suit it: a dot 3
  // pixels wide sits on the centre of a pixel.
  const double pixels = whole_pixels(2 * radius, 2);
  painter_.circle(snapped(centre, pixels), pixels / pixels_per_point_ / 2, colour);
}

void IconCanvas::handle(Vec2 centre, Rgba8 colour) const {
  const double pixels = whole_pixels(3, 2);
  painter_.rect(kit::Rect::from_centre(snapped(centre, pixels), Vec2{pixels, pixels} / pixels_per_point_), 0, colour);
}

void IconCanvas::letter(std::string_view text, Rgba8 colour) const {
  // The middle of the square is its own mirror image, so a letter stays in place and readable on a
  // mirrored canvas.
  painter_.text(snapped({10, 10}, 0), kit::kCentre, text, {std::max(10 * scale_, 1.0)}, colour);
}

// The faces name their common corners with the same numbers, which snap alike, so the shared edges
// coincide.
void IconCanvas::cube(Rgba8 top, Rgba8 left, Rgba8 right) const {
  shape({{10, 2.5}, {17, 6}, {10, 9.5}, {3, 6}}, top, ink);
  shape({{3, 6}, {10, 9.5}, {10, 17.5}, {3, 14}}, left, ink);
  shape({{10, 9.5}, {17, 6}, {17, 14}, {10, 17.5}}, right, ink);
}

void IconCanvas::terrain(FunctionRef<double(double)> height) const {
  IconPath ground = curve(24, [&](double t) { return Vec2{2.5 + 15 * t, height(2.5 + 15 * t)}; });
  // Runs from right to left to carry on where the curve ends; the other way round the outline
  // would cross itself. Its first point therefore belongs to the curve's last.
  const IconPath base = path({{17.5, 17.5}, {2.5, 17.5}});
  // The sides stay upright although only the corners are snapped.
  ground.points.back().x = base.points.front().x;
  ground.points.front().x = base.points.back().x;
  shape(ground + base, green_soft, ink);
}

}  // namespace qm::ui
