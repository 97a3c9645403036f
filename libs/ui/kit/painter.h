#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/function_ref.h"
#include "ui/kit/font.h"
#include "ui/kit/rect.h"
#include "ui/kit/texture.h"
#include "ui/kit/theme.h"

struct ImDrawList;

namespace qm::desktop {
struct WorldBlock;
struct WorldView;
}  // namespace qm::desktop

namespace qm::ui::kit {

class Context;

/// A line's width in points and its colour. The default one draws nothing.
struct Stroke {
  double width = 0;
  Rgba8 colour = kTransparent;
};

/// The corners of a shape: a braced list, an array or a vector.
struct Points : std::span<const Vec2> {
  using span::span;
  Points(std::span<const Vec2> points) : span(points) {}
  Points(std::initializer_list<Vec2> points) : span(points.begin(), points.size()) {}
};

/// What text does when it is wider than it may be.
enum class Overflow : std::uint8_t { Wrap, Ellipsis };

/// How wide a text may get, in points.
struct TextFit {
  double width = kInfinity;
  Overflow overflow = Overflow::Ellipsis;
};

inline constexpr Rect kWholeTexture{{0, 0}, {1, 1}};

class Painter;

/// Shapes painted once and kept as the triangles they became, so that a later frame paints them again for the cost of
/// copying them. No images. Made at one scale of pixels per point. Text is kept as places in the font atlas, which is
/// laid out anew now and then: only the kit's cache of widget faces, which forgets its faces then, records text.
class PaintedShapes {
 public:
  /// What `paint` paints with its origin at (0, 0), in the context's current frame.
  static PaintedShapes record(Context& context, const std::function<void(const Painter&)>& paint);

  bool empty() const { return corners_.empty(); }

 private:
  friend class Painter;
  friend class WorldShapes;

  /// In pixels from the origin, laid out as the toolkit's own vertices so that they are copied as they are.
  struct Corner {
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
    std::uint32_t colour = 0;
  };
  /// Triangles whose 16-bit indices count from `first_corner`.
  struct Run {
    std::uint32_t first_corner = 0;
    std::uint32_t corner_count = 0;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
  };

  /// The corners as last placed, and each run's indices as last counted from where its corners then went, so that
  /// shapes painted again where they were are copied in one block.
  struct Placed {
    float dx = 0;
    float dy = 0;
    float factor = 0;  ///< None yet.
    std::vector<Corner> corners;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> first_corners;  ///< Per run.
  };

  std::vector<Corner> corners_;
  std::vector<std::uint16_t> indices_;
  std::vector<Run> runs_;
  Rect bounds_;  ///< In points from the origin.
  double pixels_per_point_ = 1;
  mutable Placed placed_;
};

/// Shapes painted once into a picture of their own, which later frames paint as one image: for many shapes that stay
/// as they are. The picture is painted again where it lands on another fraction of a pixel or at another scale, so
/// that it looks as the shapes painted there would. Its owner makes a new one when the shapes change.
class PaintedPicture {
 private:
  friend class Painter;

  mutable Texture texture_;
  /// Where the shapes lay, in pixels from the picture's top-left corner, which is a pixel's corner.
  mutable Rect placed_;
  mutable double pixels_per_point_ = 0;
};

/// Paints smooth shapes and text on one layer, within a clip rectangle. All measures are in points. It is a small
/// value that is good for one frame.
class Painter {
 public:
  Painter(Context& context, ImDrawList& list, const Rect& clip) : context_(&context), list_(&list), clip_(clip) {}

  /// A painter that stays within `rect` as well.
  Painter clipped(const Rect& rect) const;
  /// A painter whose colours are all faded by `opacity`.
  Painter with_opacity(double opacity) const;

  const Rect& clip() const { return clip_; }
  double opacity() const { return opacity_; }
  double pixels_per_point() const;
  const Palette& palette() const;
  Context& context() const { return *context_; }

  /// A rectangle on whole pixels, its outline just inside it.
  void rect(const Rect& rect, double radius, Rgba8 fill, Stroke outline = {}) const;
  /// A soft shadow for a rectangle that is painted next.
  void shadow(const Rect& rect, double radius) const;
  /// A blend between four corner colours.
  void gradient(const Rect& rect, Rgba8 top_left, Rgba8 top_right, Rgba8 bottom_right, Rgba8 bottom_left) const;
  void circle(Vec2 centre, double radius, Rgba8 fill, Stroke outline = {}) const;

  /// Lines are centred on their points. Shapes with a point that is not finite are left out.
  void line(Vec2 from, Vec2 to, Stroke stroke) const;
  void polyline(Points points, Stroke stroke) const;
  void closed_line(Points points, Stroke stroke) const;
  void dashed_line(Points points, Stroke stroke, double dash, double gap) const;
  /// Crisp rules one point thick, below `y` and right of `x`.
  void hline(double left, double right, double y, Rgba8 colour) const;
  void vline(double x, double top, double bottom, Rgba8 colour) const;

  /// A filled outline, convex or not, wound either way.
  void polygon(Points points, Rgba8 fill, Stroke outline = {}) const;
  /// Triangles, three corners each, with hard edges so that no seam shows between them.
  void triangles(Points corners, Rgba8 fill) const;

  /// Paints `text` with its `anchor` at `position` and returns where it lies. Line breaks are kept, and lines are
  /// aligned as the anchor is.
  Rect text(Vec2 position, Anchor anchor, std::string_view text, Font font, Rgba8 colour, TextFit fit = {}) const;
  Vec2 text_size(std::string_view text, Font font, TextFit fit = {}) const;

  /// Paints the part `uv` of a texture; swap its top and bottom for one whose rows run upwards.
  void image(const Texture& texture, const Rect& rect, const Rect& uv = kWholeTexture, Rgba8 tint = kWhite) const;
  void rounded_image(const Texture& texture, const Rect& rect, double radius) const;

  /// Shapes recorded earlier, with their origin at `origin`.
  void shapes(const PaintedShapes& shapes, Vec2 origin) const;
  /// Blocks of `WorldShapes`, placed where `view` shows them.
  void world(std::span<const std::shared_ptr<const desktop::WorldBlock>> blocks, const desktop::WorldView& view) const;
  /// `picture` over `area`, first painted with what `paint` paints within `area` where it has not been painted so.
  void picture(const PaintedPicture& picture, const Rect& area, FunctionRef<void(const Painter&)> paint) const;

 private:
  class Scope;
  friend class Ui;  // Which shows blocks of widgets again as they were painted.

  Context* context_;
  ImDrawList* list_;
  Rect clip_;
  double opacity_ = 1;
};

/// The small marks that widgets share.
enum class Direction : std::uint8_t { Right, Down, Left, Up };
void paint_chevron(const Painter& painter, Vec2 centre, Direction direction, Rgba8 colour);
void paint_triangle(const Painter& painter, Vec2 centre, Direction direction, Rgba8 colour);
void paint_check_mark(const Painter& painter, Vec2 centre, Rgba8 colour);
void paint_cross(const Painter& painter, Vec2 centre, Rgba8 colour);

}  // namespace qm::ui::kit
