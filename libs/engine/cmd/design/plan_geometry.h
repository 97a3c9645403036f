#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/cmd/design/plan.h"
#include "engine/cmd/design/site.h"

// The small plan operations of the plan maker, in site metres.
namespace qm::design {

/// A copy, reversed when it runs clockwise.
Ring ring_ccw(Ring ring);

/// The rectangle of width `w` (at most 2 m longer than the segment) and depth `e` standing on the segment p-q towards
/// `d`, centred at the fraction `f` of the segment where it fits.
Ring rect_along_edge(Vec2 p, Vec2 q, Vec2 d, double w, double e, double f);

struct HouseWall {
  Vec2 a;
  Vec2 b;
  Vec2 normal;  ///< Outward, a unit vector.
};

/// The wall of the house that faces the garden, away from the street; none without a wall of 2 m.
std::optional<HouseWall> terrace_wall(const DesignSite& site);

/// Each shape with a seeded natural wobble of its outer edge; holes stay holes.
std::vector<Shape> organic_outline(std::span<const Shape> shapes, std::uint64_t seed, double amplitude);

/// Pieces longer than about 12 m cut across their longer side into parts of about 8 m.
std::vector<Shape> split_into_strips(std::span<const Shape> pieces);

/// The parts of `line` between arc lengths; those under 0.5 m long are left out.
std::vector<Line> interval_pieces(const Line& line, std::span<const std::pair<double, double>> intervals);

/// The arc length of each point of a line, from its first.
std::vector<double> arc_lengths(const Line& line);

double polyline_length(std::span<const Vec2> line);

/// The total length of the retaining walls.
double walls_length(const Earthworks& earthworks);

/// Pieces of at least `area` m² that do not vanish when shrunk by half of `width` (when it is above 0).
std::vector<Shape> keep_pieces(std::vector<Shape> shapes, double area, double width);

/// The shapes as pieces without holes, each cut where a hole was, so that an outer ring alone covers each piece.
std::vector<Shape> hole_free_pieces(std::span<const Shape> shapes);

/// The shape of the largest area, the later of equals; null for none.
const Shape* largest_shape(std::span<const Shape> shapes);

}  // namespace qm::design
