/*
 * Cuts, filters and measures outlines and lines for the plan maker, leaving polygon set operations
 * to `outline_boolean`. A shape is a list of rings, the outer one first and its holes after it,
 * and the cutting functions rely on that order. They cut by intersecting with a `rectangle` that
 * overshoots the bounds by 1 m on the sides not meant to cut. Nothing is kept between calls.
 */
#include "engine/cmd/design/plan_geometry.h"

#include <algorithm>
#include <cmath>

#include "geom/outline_boolean.h"
#include "geom/outline_shaping.h"
#include "geom/polygon.h"

namespace qm::design {
namespace {

Shape rectangle(double x0, double y0, double x1, double y1) { return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}; }

/// A cut through a shape with holes never needs more than this many levels: each one opens a hole into the edge.
constexpr int kMaxHoleCuts = 24;

// Cuts vertically through the middle of the first hole, which opens that hole into the edge of
// both halves, then recurses into each piece for the holes it still has. At the depth limit the
// outer ring alone is kept, so holes still left by then are filled in.
void cut_holes(const Shape& shape, int depth, std::vector<Shape>& out) {
  if (shape.size() <= 1 || depth >= kMaxHoleCuts) {
    if (!shape.empty()) out.push_back(shape.size() <= 1 ? shape : Shape{shape.front()});
    return;
  }
  const auto hole = outline_bounds(std::vector<Shape>{Shape{shape[1]}});
  const auto all = outline_bounds(std::vector<Shape>{shape});
  if (!hole || !all) return;
  const double x = hole->center().x;
  const std::vector<Shape> whole{shape};
  for (const Shape& side : {rectangle(all->min.x - 1, all->min.y - 1, x, all->max.y + 1),
                            rectangle(x, all->min.y - 1, all->max.x + 1, all->max.y + 1)}) {
    for (const Shape& piece : outline_boolean(whole, std::vector<Shape>{side}, OutlineRule::Intersection))
      cut_holes(piece, depth + 1, out);
  }
}

}  // namespace

Ring ring_ccw(Ring ring) {
  if (ring.size() >= 2 && polygon_area_2d(ring) < 0) std::ranges::reverse(ring);
  return ring;
}

Ring rect_along_edge(Vec2 p, Vec2 q, Vec2 d, double w, double e, double f) {
  Vec2 u = q - p;
  const double l = std::max(length(u), 1e-9);
  u = u / l;
  // Either end may stick out 1 m past the segment: with l = 10, w = 4 and f = 0, half is 2, t is
  // held to 1 and the rectangle runs from -1 to 3. Capping the width at l + 2 keeps the clamp's
  // bounds in order; at the cap both are l / 2.
  const double half = std::min(w, l + 2) / 2;
  const double t = std::clamp(f * l, half - 1, l - half + 1);
  const Vec2 a = p + u * (t - half);
  const Vec2 b = p + u * (t + half);
  return {a, b, b + d * e, a + d * e};
}

std::optional<HouseWall> terrace_wall(const DesignSite& site) {
  if (!site.house) return std::nullopt;
  // The normal below is the edge turned a quarter clockwise, which points outward only on a
  // counter-clockwise ring.
  const Ring h = ring_ccw(*site.house);
  const std::optional<StreetFrame> street = street_frame(site);
  std::optional<HouseWall> best;
  double best_score = 0;
  for (std::size_t i = 0; i < h.size(); ++i) {
    const Vec2 a = h[i];
    const Vec2 b = h[(i + 1) % h.size()];
    const Vec2 d = b - a;
    const double l = length(d);
    if (!(l >= 2)) continue;
    const Vec2 n{d.y / l, -d.x / l};
    // Direction outweighs length: with a unit `v`, a 10 m wall facing along it gets 2 + 10 = 12
    // before its depth share, one facing against it 2 - 10 = -8. Without a street frame the 10 is
    // the same for each wall, so the longest wins.
    const double score =
        0.2 * l + (street ? 10 * dot(street->v, n) : 10) + (street ? 0.05 * street->depth(midpoint(a, b)) : 0);
    if (!best || std::strong_order(score, best_score) >= 0) {
      best = HouseWall{a, b, n};
      best_score = score;
    }
  }
  return best;
}

std::vector<Shape> organic_outline(std::span<const Shape> shapes, std::uint64_t seed, double amplitude) {
  std::vector<Shape> out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape& shape = shapes[i];
    if (shape.empty()) continue;
    Ring outer = ring_ccw(shape.front());
    outer = ring_ccw(organic_ring(outer, seed + i, amplitude, 0.5));
    std::vector<Shape> holes;
    for (std::size_t h = 1; h < shape.size(); ++h) holes.push_back(Shape{ring_ccw(shape[h])});
    // The holes keep their shape while the outer edge moves, so a hole that the new edge crosses
    // becomes a notch, and one shape can come out as several pieces.
    for (Shape& piece : outline_boolean(std::vector<Shape>{Shape{outer}}, holes, OutlineRule::Difference))
      out.push_back(std::move(piece));
  }
  return out;
}

std::vector<Shape> keep_pieces(std::vector<Shape> shapes, double area, double width) {
  std::erase_if(shapes, [&](const Shape& shape) {
    if (!(outline_area(shape) >= area)) return true;
    return width > 0 && !outline_survives_shrinking(shape, width / 2);
  });
  return shapes;
}

std::vector<Shape> split_into_strips(std::span<const Shape> pieces) {
  std::vector<Shape> out;
  for (const Shape& piece : pieces) {
    const std::vector<Shape> whole{piece};
    const auto box = outline_bounds(whole);
    if (!box) continue;
    const double w = box->max.x - box->min.x;
    const double d = box->max.y - box->min.y;
    const double parts = std::round(std::max(w, d) / 8);
    // The longer side sets the count: 11 m gives round(1.375) = 1, 12 m gives 2, and 20 m gives 3
    // strips of 6.67 m. The finite check comes first because casting NaN to int is undefined.
    const int n = static_cast<int>(std::clamp(std::isfinite(parts) ? parts : 1.0, 1.0, 12.0));
    if (n == 1) {
      out.push_back(piece);
      continue;
    }
    for (int k = 0; k < n; ++k) {
      const Shape strip =
          w >= d ? rectangle(box->min.x + w * k / n, box->min.y - 1, box->min.x + w * (k + 1) / n, box->max.y + 1)
                 : rectangle(box->min.x - 1, box->min.y + d * k / n, box->max.x + 1, box->min.y + d * (k + 1) / n);
      // Slivers that the cutting leaves are dropped here; a piece that needed no cut skips this
      // filter.
      for (Shape& part :
           keep_pieces(outline_boolean(std::vector<Shape>{strip}, whole, OutlineRule::Intersection), 1.0, 0.5))
        out.push_back(std::move(part));
    }
  }
  return out;
}

std::vector<double> arc_lengths(const Line& line) {
  std::vector<double> cum(line.size(), 0.0);
  for (std::size_t i = 1; i < line.size(); ++i) cum[i] = cum[i - 1] + distance(line[i - 1], line[i]);
  return cum;
}

std::vector<Line> interval_pieces(const Line& line, std::span<const std::pair<double, double>> intervals) {
  const std::vector<double> cum = arc_lengths(line);
  const auto point_at = [&](double s) -> Vec2 {
    if (line.empty()) return {0, 0};
    if (line.size() == 1) return line.front();
    // The search stops at the last segment, so a position past the end is clamped to the final
    // point. Repeated points give a span of 0 and take t = 0.
    std::size_t i = 0;
    while (i + 2 < line.size() && s > cum[i + 1]) ++i;
    const double span = cum[i + 1] - cum[i];
    const double t = span > 0 ? std::clamp((s - cum[i]) / span, 0.0, 1.0) : 0.0;
    return line[i] + (line[i + 1] - line[i]) * t;
  };
  std::vector<Line> out;
  for (const auto& [a, b] : intervals) {
    if (!(b - a >= 0.5)) continue;
    Line piece{point_at(a)};
    // Only vertices strictly inside the interval are added, so a cut that falls on a vertex does
    // not double it. With vertices at 0, 4 and 10, the interval 2 to 7 gives points at 2, 4 and 7.
    for (std::size_t j = 0; j < line.size(); ++j)
      if (cum[j] > a + 1e-6 && cum[j] < b - 1e-6) piece.push_back(line[j]);
    piece.push_back(point_at(b));
    out.push_back(std::move(piece));
  }
  return out;
}

double polyline_length(std::span<const Vec2> line) {
  double total = 0;
  for (std::size_t i = 1; i < line.size(); ++i) total += distance(line[i - 1], line[i]);
  return total;
}

double walls_length(const Earthworks& earthworks) {
  double total = 0;
  for (const Wall& wall : earthworks.walls) total += polyline_length(wall.line);
  return total;
}

std::vector<Shape> hole_free_pieces(std::span<const Shape> shapes) {
  std::vector<Shape> out;
  for (const Shape& shape : shapes) cut_holes(shape, 0, out);
  return out;
}

// The result points into `shapes`, so it is valid only while their storage lives.
const Shape* largest_shape(std::span<const Shape> shapes) {
  const Shape* largest = nullptr;
  double largest_area = 0;
  for (const Shape& shape : shapes) {
    const double area = outline_area(shape);
    if (!largest || area >= largest_area) {
      largest = &shape;
      largest_area = area;
    }
  }
  return largest;
}

}  // namespace qm::design
