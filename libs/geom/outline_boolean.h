#pragma once

#include <span>
#include <vector>

#include "geom/outline.h"
#include "geom/vec.h"

// Combining, growing and stroking outlines. The work is exact on a grid of about 2^30 steps across the input. Outer
// rings come back counter-clockwise and holes clockwise; anything that is not finite gives no shapes.

namespace qm {

enum class OutlineRule { Intersection, Union, Difference };

/// Combines two regions, each made of the points that its rings wind around. When one of them has no shapes, the other
/// is returned as it is or not at all.
std::vector<Shape> outline_boolean(std::span<const Shape> subject, std::span<const Shape> clip, OutlineRule rule);

/// Whether the booleans part the rings of their results, and tell which lies in which, by this program's passes, which
/// stand in for the polygon library's own through its table of symbols. A library linked to call its own passes
/// directly gives the same shapes, but a plan whose rings lie within many others takes minutes instead of a second.
bool outline_passes_are_own();

/// The points that the rings of all the lists together wind around.
std::vector<Shape> outline_union(std::span<const std::vector<Shape>> lists);

/// The shapes grown by `distance`, or shrunk when it is negative. Corners stay sharp, unless they are narrower than
/// about 29 degrees.
std::vector<Shape> outline_offset(std::span<const Shape> shapes, double distance);

/// The same with round corners.
std::vector<Shape> outline_offset_round(std::span<const Shape> shapes, double distance);

/// Whether `outline_offset` of the shape by -`distance` leaves anything; without shrinking it where a point lies
/// well inside it.
bool outline_survives_shrinking(const Shape& shape, double distance);

/// The shapes with their inner and outer corners rounded to `radius`; gaps and parts narrower than twice that go.
std::vector<Shape> outline_round_corners(std::span<const Shape> shapes, double radius);

/// The band of this width along an open line, with sharp corners, cut off square at the line's ends.
std::vector<Shape> stroke_polyline(std::span<const Vec2> points, double width);

/// The same with round corners and round ends.
std::vector<Shape> stroke_polyline_round(std::span<const Vec2> points, double width);

}  // namespace qm
