#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/outline.h"
#include "geom/vec.h"

// Making, smoothing and thinning the rings of outlines.

namespace qm {

/// A regular polygon of 6 to 128 points, counter-clockwise from the direction of +x.
Ring circle_ring(Vec2 centre, std::size_t point_count, double radius);

/// Cuts every corner a quarter of the way along its edges (Chaikin), up to five times. Each pass doubles the points.
Ring smooth_ring(Ring ring, std::size_t passes);

/// The same for an open line, whose ends stay.
std::vector<Vec2> smooth_polyline(std::vector<Vec2> points, std::size_t passes);

/// The ring with each edge divided evenly into pieces no longer than `spacing`; an edge yields 10,000 points at most.
Ring resample_ring(std::span<const Vec2> ring, double spacing);

/// The ring with a smooth, natural wobble of at most `amplitude`, which depends on the arguments alone.
Ring organic_ring(std::span<const Vec2> ring, std::uint64_t seed, double amplitude, double spacing);

/// Those points of the ring that keep it within `tolerance` of its course; all of them if fewer than three would do.
Ring simplify_ring(std::span<const Vec2> ring, double tolerance);

/// The ring without repeated points, straight corners and spikes, all judged within `tolerance`. None when no area is
/// left.
std::optional<Ring> clean_ring(std::span<const Vec2> ring, double tolerance);

/// Cleans each ring. Holes that vanish are dropped; none when the outer ring does.
std::optional<Shape> clean_shape(const Shape& shape, double tolerance);

}  // namespace qm
