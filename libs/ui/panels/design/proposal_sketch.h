#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "geom/vec.h"
#include "json/fwd.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui.h"

// The small plan of a design proposal: its plot, elements by kind, buildings, hedges and trees, seen from above and
// fitted into a square. It is drawn from the sketch that the design engine stores with each proposal.
namespace qm::ui {

/// Plan metres (x right, y north) to points within the square, north up. One for all shapes of a sketch.
struct SketchTransform {
  double left = 0;
  double top = 0;
  double min_x = 0;
  double min_y = 0;
  float scale = 0;  ///< Points per metre.
  double height = 0;

  Vec2 map(double x, double y) const;
};

/// What a sketch paints, in points from the top-left corner of its square, in the order in which it is painted.
struct SketchPicture {
  struct Fill {
    std::vector<Vec2> triangles;  ///< Three corners each.
    Rgba8 colour;
  };
  struct Stroke {
    std::vector<Vec2> points;
    bool closed = false;
    double width = 0;
    Rgba8 colour;
  };
  struct Disc {
    Vec2 centre;
    double radius = 0;
    Rgba8 colour;
  };
  using Shape = std::variant<Fill, Stroke, Disc>;

  std::vector<Shape> shapes;  ///< Empty when the sketch has no plot with an area to fit.
};

/// Meadows and beds, then lawns and gravel, then all else: the order in which a sketch's elements are painted, so that
/// the ones drawn over others come last. Elements are [kind, polygons].
bool design_kind_less(const Json& a, const Json& b);

/// The square of `size` points into which the plot fits, 6 points from its longer sides; none without a plot of some
/// extent in both directions.
std::optional<SketchTransform> sketch_transform(const Json& sketch, double size);

SketchPicture sketch_picture(const Json& sketch, double size, kit::Theme theme);

/// The card of `picture` on a square of `size` points, which senses clicks. Both are painted into `painted` when it
/// has not yet been painted there.
kit::Response draw_proposal_sketch(kit::Ui& ui, const SketchPicture& picture, const kit::PaintedPicture& painted,
                                   double size);

}  // namespace qm::ui
