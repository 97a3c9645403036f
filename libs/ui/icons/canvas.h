#pragma once

#include <optional>
#include <vector>

#include "base/function_ref.h"
#include "ui/kit/painter.h"

namespace qm::ui {

/// The colours of the icon family, all derived from a palette.
struct IconColours {
  explicit IconColours(const kit::Palette& palette);

  /// `paper` with a share of another colour.
  Rgba8 tint(Rgba8 colour, double share) const { return kit::mix_colour(paper, colour, share); }

  Rgba8 ink, paper, accent, muted, red, green, blue, pink, yellow;
  /// Whether the paper is darker than the ink.
  bool dark;
  Rgba8 accent_soft, green_soft, blue_soft, brown, orange;
  /// The top, left and right of a solid: light to dark in either theme.
  Rgba8 shade_light, shade_mid, shade_dark;
};

/// Points that are already on the screen. `+` joins two.
struct IconPath {
  std::vector<Vec2> points;
};

IconPath operator+(IconPath first, const IconPath& second);

inline constexpr Rgba8 kNoColour = kit::kTransparent;

/// The display scale that icons are drawn at: 1 for a scale that is no usable number, else within 0.25 to 16.
double icon_pixels_per_point(double reported);
/// The width of an icon's strokes in whole pixels, for a square of `side` points; larger squares than 4096 points
/// are stroked as that one.
double icon_stroke_pixels(double side, double pixels_per_point);

/// Draws in a square of 20 by 20 units with y downwards, with one stroke width, snapped so that strokes stay sharp.
/// Angles are degrees, clockwise from the right.
class IconCanvas : public IconColours {
 public:
  /// The largest square within `rect`; none when there is no such thing.
  static std::optional<IconCanvas> within(const kit::Painter& painter, const kit::Rect& rect,
                                          const kit::Palette& palette);

  /// Swaps left and right for all that follows.
  void mirror() { mirrored_ = true; }

  IconPath path(kit::Points points) const;
  IconPath arc(Vec2 centre, double radius, double from, double to) const;
  IconPath ellipse(Vec2 centre, Vec2 radii, double from = 0, double to = 360) const;
  /// `at` for `steps` + 1 values from 0 to 1, not snapped.
  IconPath curve(int steps, FunctionRef<Vec2(double)> at) const;

  void line(const IconPath& path, Rgba8 colour) const;
  void line(kit::Points points, Rgba8 colour) const { line(path(points), colour); }
  void dashed(const IconPath& path, Rgba8 colour) const;
  void dashed(kit::Points points, Rgba8 colour) const { dashed(path(points), colour); }
  void dashed_rect(Vec2 min, Vec2 max, Rgba8 colour) const;
  /// A line that ends in an arrowhead.
  void arrow(const IconPath& path, Rgba8 colour) const;
  void arrow(kit::Points points, Rgba8 colour) const { arrow(path(points), colour); }

  /// Closed shapes; either colour may be `kNoColour`.
  void shape(const IconPath& path, Rgba8 fill, Rgba8 stroke) const;
  void shape(kit::Points points, Rgba8 fill, Rgba8 stroke) const { shape(path(points), fill, stroke); }
  void rect(Vec2 min, Vec2 max, Rgba8 fill, Rgba8 stroke, double radius = 0) const;
  void circle(Vec2 centre, double radius, Rgba8 fill, Rgba8 stroke) const;
  void dot(Vec2 centre, double radius, Rgba8 colour) const;
  /// The small square that marks a picked point.
  void handle(Vec2 centre, Rgba8 colour) const;
  void letter(std::string_view text, Rgba8 colour) const;

  /// The family's cube, seen from above one corner.
  void cube(Rgba8 top, Rgba8 left, Rgba8 right) const;
  void shaded_cube() const { cube(shade_light, shade_mid, shade_dark); }
  /// Ground, from the curve y = `height`(x) down to the bottom of the square.
  void terrain(FunctionRef<double(double)> height) const;

 private:
  IconCanvas(const kit::Painter& painter, const kit::Rect& square, const kit::Palette& palette);

  Vec2 to_screen(Vec2 point) const;
  /// To a pixel's centre for something an odd number of pixels wide, else to its corner.
  Vec2 snapped(Vec2 point, double pixels_wide) const;
  double whole_pixels(double units, double at_least) const;
  kit::Stroke pen(Rgba8 colour) const { return {stroke_pixels_ / pixels_per_point_, colour}; }
  void round_cap(Vec2 at, Rgba8 colour) const;

  kit::Painter painter_;
  Vec2 origin_;
  double pixels_per_point_;
  /// Points per unit.
  double scale_;
  double stroke_pixels_;
  bool mirrored_ = false;
};

}  // namespace qm::ui
