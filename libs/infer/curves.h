#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/vec.h"

// Finding the centres of arcs, whether they were drawn as curves or are only runs of equal edges.
namespace qm {

struct Entities;
struct Face;

enum class PolylineEnds { Open, Closed };

/// The centres of a container's arc curves, chains of edges and face loops, in its own coordinates. At most 10,000,
/// and no two of them coincide.
std::vector<Vec3> curve_centres(const Entities& entities);

/// The same, for a caller that has kept what `append_loop_centres` gives for all faces in turn.
std::vector<Vec3> curve_centres(const Entities& entities, std::span<const Vec3> loop_centres);

/// Appends the centres of the arcs in the loops of one face.
void append_loop_centres(const Entities& entities, const Face& face, std::vector<Vec3>& centres);

/// A centre for each run of three or more equal segments that turn alike.
std::vector<Vec3> arc_centres_in_polyline(std::span<const Vec3> points, PolylineEnds ends);

/// The centre of the circle through all `points`, if there is one.
std::optional<Vec3> circle_centre_fit(std::span<const Vec3> points);

}  // namespace qm
