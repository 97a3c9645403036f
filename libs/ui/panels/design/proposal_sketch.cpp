/*
 * Makes the small plan on a proposal's card in two stages. sketch_picture reads the sketch's JSON,
 * fits the plot into a square by sketch_transform and collects fills, strokes and discs in points
 * from the square's corner. draw_proposal_sketch then moves these shapes to where the card lies
 * and paints them in the order in which they were collected, so that order decides what covers
 * what. The outline's colour is fixed in the picture while the card's is read at drawing, so a
 * picture must be built for the theme it is drawn in.
 */
#include "ui/panels/design/proposal_sketch.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/overloaded.h"
#include "geom/triangulate.h"
#include "json/json.h"
#include "ui/panels/design/proposal_figures.h"

namespace qm::ui {
namespace {

constexpr double kMargin = 6;        ///< Points between the plot's longer sides and the card's edge.
constexpr double kHedgeWidth = 0.8;  ///< Metres.
// Points; the least width at which a hedge is drawn, however small the scale.
constexpr double kThinnestHedge = 1.5;
// Points; the least radius of a tree's disc.
constexpr double kSmallestCrown = 2.0;
constexpr double kCardRadius = 4;

constexpr Rgba8 kPlotGround{132, 120, 96};
constexpr Rgba8 kBuilding{236, 234, 228};
constexpr Rgba8 kHedge{52, 92, 40};
/// A dark green at two-thirds opacity.
constexpr Rgba8 kTree{46, 96, 40, 170};
// For kinds that the table in kind_colour does not name, and for a kind that is no text.
constexpr Rgba8 kOtherKind{150, 150, 150};

Rgba8 card_colour(kit::Theme theme) { return theme == kit::Theme::Light ? Rgba8{255, 255, 255} : Rgba8{28, 29, 32}; }
Rgba8 outline_colour(kit::Theme theme) { return theme == kit::Theme::Light ? Rgba8{79, 76, 72} : Rgba8{184, 187, 193}; }

// A new kind needs an entry in this table, or it is drawn in the neutral grey. Kinds of one family
// share a colour.
Rgba8 kind_colour(const Json& kind) {
  struct KindColour {
    std::string_view kind;
    Rgba8 colour;
  };
  static constexpr KindColour kColours[] = {
      {"bed", {124, 86, 58}},      {"lawn", {108, 160, 64}},          {"meadow", {170, 176, 92}},
      {"gravel", {214, 210, 198}}, {"terrace", {206, 196, 178}},      {"seat", {206, 196, 178}},
      {"coping", {206, 196, 178}}, {"barbecue", {206, 196, 178}},     {"fire_pit", {206, 196, 178}},
      {"path", {186, 178, 160}},   {"drive", {168, 164, 156}},        {"pond", {70, 130, 170}},
      {"pool", {70, 130, 170}},    {"swimming_pond", {70, 130, 170}}, {"play", {176, 132, 90}},
      {"kitchen", {150, 112, 78}}, {"compost", {150, 112, 78}},       {"raised_bed", {150, 112, 78}},
      {"shed", {120, 120, 126}},   {"greenhouse", {120, 120, 126}},
  };
  if (!kind.is_string()) return kOtherKind;
  const std::string& name = kind.get_ref<const std::string&>();
  for (const KindColour& entry : kColours) {
    if (entry.kind == name) return entry.colour;
  }
  return kOtherKind;
}

// Lower ranks are painted first and so lie underneath: meadow and bed, then gravel and lawn, then
// the rest. Malformed elements get a rank too, because sorting comes before sketch_picture checks
// their form.
int kind_rank(const Json& element) {
  if (!element.is_array() || element.empty() || !element.front().is_string()) return 2;
  const std::string& kind = element.front().get_ref<const std::string&>();
  if (kind == "meadow" || kind == "bed") return 0;
  if (kind == "gravel" || kind == "lawn") return 1;
  return 2;
}

/// The items that begin with two numbers, in their order.
std::vector<std::array<double, 2>> plan_points(const Json& list) {
  std::vector<std::array<double, 2>> points;
  if (!list.is_array()) return points;
  for (const Json& item : list) {
    // A bad item is left out without rejecting the list, so a square with one bad corner is read
    // as a triangle. Values after the first two are ignored.
    if (item.is_array() && item.size() >= 2 && item[0].is_number() && item[1].is_number()) {
      points.push_back({item[0].get<double>(), item[1].get<double>()});
    }
  }
  return points;
}

// Adds shapes to the picture, turning plan coordinates into points on the way. It holds
// references, so the transform and the picture must outlive it.
class PictureBuilder {
 public:
  PictureBuilder(const SketchTransform& transform, SketchPicture& picture) : to_(transform), picture_(picture) {}

  void fill(const Json& polygon, Rgba8 colour) {
    if (!polygon.is_array()) return;
    const auto points = plan_points(polygon);
    std::vector<Vec2> plan;
    plan.reserve(points.size());
    for (const auto& [x, y] : points) plan.push_back({x, y});
    // Triangles are found in plan coordinates and their corners mapped afterwards. A polygon that
    // cannot be triangulated is left out, and the rest of the sketch is still drawn.
    const auto triangles = triangulate_core(plan);
    if (!triangles || triangles->empty()) return;
    SketchPicture::Fill fill{.triangles = {}, .colour = colour};
    fill.triangles.reserve(triangles->size() * 3);
    for (const TriangleIndices& triangle : *triangles) {
      // The corners are indices into `plan`, which must keep the points as they were triangulated.
      // Three points in a row make one triangle.
      for (const std::uint32_t corner : triangle) fill.triangles.push_back(to_.map(plan[corner].x, plan[corner].y));
    }
    picture_.shapes.emplace_back(std::move(fill));
  }

  // The points are in plan coordinates, but the width is already in points and is not scaled here.
  void stroke(const std::vector<std::array<double, 2>>& points, bool closed, double width, Rgba8 colour) {
    SketchPicture::Stroke line{.points = {}, .closed = closed, .width = width, .colour = colour};
    for (const auto& [x, y] : points) line.points.push_back(to_.map(x, y));
    picture_.shapes.emplace_back(std::move(line));
  }

  // As with a stroke's width, the caller scales the radius; only the centre is mapped.
  void disc(double x, double y, double radius, Rgba8 colour) {
    picture_.shapes.emplace_back(SketchPicture::Disc{.centre = to_.map(x, y), .radius = radius, .colour = colour});
  }

 private:
  const SketchTransform& to_;
  SketchPicture& picture_;
};

}  // namespace

Vec2 SketchTransform::map(double x, double y) const {
  const float s = scale;
  // Plan y grows upwards and screen y downwards, hence the subtraction from the bottom edge. The
  // minimum is taken off before the cast to float, so that plans far from the origin keep their
  // precision.
  return {left + static_cast<float>(x - min_x) * s, top + height - static_cast<float>(y - min_y) * s};
}

// Elements of equal rank compare as equal, so keeping their order in the list is left to a stable
// sort.
bool design_kind_less(const Json& a, const Json& b) { return kind_rank(a) < kind_rank(b); }

std::optional<SketchTransform> sketch_transform(const Json& sketch, double size) {
  const auto plot = plan_points(json_member(sketch, "plot"));
  if (plot.empty()) return std::nullopt;
  double min_x = plot[0][0], max_x = min_x, min_y = plot[0][1], max_y = min_y;
  for (const auto& [x, y] : plot) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  // A plot that is a point or a straight line along an axis has no area to show. This also keeps
  // the division below from a zero extent.
  if (!(max_x > min_x) || !(max_y > min_y)) return std::nullopt;
  const double dx = max_x - min_x;
  const double dy = max_y - min_y;
  // One scale for both axes, set by the longer side, keeps the proportions. `size` must exceed
  // both margins. For a plot of 20 by 10 and a size of 132 the scale is 120 / 20 = 6 points to the
  // metre.
  const auto scale = static_cast<float>((size - 2 * kMargin) / std::max(dx, dy));
  // Half the drawn extent is taken off the middle of the square to centre the plot. In the same
  // example left is 66 - 60 = 6, top is 66 - 30 = 36 and height is 60, so the plot's lowest corner
  // maps to (6, 96).
  return SketchTransform{.left = size / 2 - dx * scale / 2,
                         .top = size / 2 - dy * scale / 2,
                         .min_x = min_x,
                         .min_y = min_y,
                         .scale = scale,
                         .height = dy * scale};
}

SketchPicture sketch_picture(const Json& sketch, double size, kit::Theme theme) {
  SketchPicture picture;
  const auto transform = sketch_transform(sketch, size);
  // Without a usable plot there is no scale for anything else, so the picture stays empty and just
  // the card's background is painted.
  if (!transform) return picture;
  PictureBuilder paint(*transform, picture);
  const double s = transform->scale;

  const Json& plot = json_member(sketch, "plot");
  paint.fill(plot, kPlotGround);

  std::vector<Json> elements;
  if (const Json& list = json_member(sketch, "elements"); list.is_array()) elements.assign(list.begin(), list.end());
  // Stable, so that elements of one rank overlap in the order in which the list gives them.
  std::ranges::stable_sort(elements, design_kind_less);
  for (const Json& element : elements) {
    // An element is its kind followed by an array of polygons; any other form is passed over.
    if (!element.is_array() || element.size() < 2 || !element[1].is_array()) continue;
    const Rgba8 colour = kind_colour(element[0]);
    for (const Json& polygon : element[1]) paint.fill(polygon, colour);
  }

  // Buildings come after the elements, so that they cover a bed or a terrace that reaches under
  // them.
  if (const Json& buildings = json_member(sketch, "buildings"); buildings.is_array()) {
    for (const Json& polygon : buildings) paint.fill(polygon, kBuilding);
  }
  if (const Json& hedges = json_member(sketch, "hedges"); hedges.is_array()) {
    for (const Json& line : hedges) {
      // At 6 points to the metre a hedge is 4.8 points wide; at 1 it would be 0.8 and is drawn at
      // 1.5.
      paint.stroke(plan_points(line), false, std::max(kHedgeWidth * s, kThinnestHedge), kHedge);
    }
  }
  if (const Json& trees = json_member(sketch, "trees"); trees.is_array()) {
    for (const Json& tree : trees) {
      if (!tree.is_array() || tree.size() < 3 || !tree[0].is_number() || !tree[1].is_number() || !tree[2].is_number())
        continue;
      // A tree is x, y and crown radius. At 6 points to the metre a radius of 1.5 m gives 9
      // points, while 0.2 m would give 1.2 and is raised to 2.
      paint.disc(tree[0].get<double>(), tree[1].get<double>(), std::max(tree[2].get<double>() * s, kSmallestCrown),
                 kTree);
    }
  }
  // Drawn last, so that fills which reach the plot's edge do not cover the boundary.
  paint.stroke(plan_points(plot), true, 1.0, outline_colour(theme));
  return picture;
}

// Takes a clickable square in the layout and gives its response back, to which draw_card adds the
// tooltip and from which it reads the click.
kit::Response draw_proposal_sketch(kit::Ui& ui, const SketchPicture& picture, const kit::PaintedPicture& painted,
                                   double size) {
  const kit::Response response = ui.allocate("sketch", {size, size}, kit::Sense::Click);
  const Rgba8 card = card_colour(ui.ctx().theme());
  ui.painter().picture(painted, response.rect, [&](const kit::Painter& painter) {
    painter.rect(response.rect, kCardRadius, card);
    const Vec2 origin = response.rect.min;
    // Works on a copy: the picture keeps its points relative to the card's corner, so it can be
    // painted again when the card has moved.
    const auto placed = [&](const std::vector<Vec2>& points) {
      std::vector<Vec2> moved(points);
      for (Vec2& point : moved) point += origin;
      return moved;
    };
    for (const SketchPicture::Shape& shape : picture.shapes) {
      match(
          shape, [&](const SketchPicture::Fill& fill) { painter.triangles(placed(fill.triangles), fill.colour); },
          [&](const SketchPicture::Stroke& line) {
            const kit::Stroke stroke{line.width, line.colour};
            if (line.closed) {
              painter.closed_line(placed(line.points), stroke);
            } else {
              painter.polyline(placed(line.points), stroke);
            }
          },
          [&](const SketchPicture::Disc& disc) { painter.circle(disc.centre + origin, disc.radius, disc.colour); });
    }
  });
  return response;
}

}  // namespace qm::ui
