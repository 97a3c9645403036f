#pragma once

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "geom/polygon.h"
#include "geom/vec.h"
#include "model/core/model_error.h"
#include "model/core/tolerances.h"
#include "model/edit/welded_points.h"
#include "model/topology/face_check.h"

// A face of an imported mesh after its points are welded, shared by the import and by the check that a container
// comes out of an import as it is.

namespace qm {

/// A loop of welded points. The two lists run in step.
struct WeldedRing {
  using Key = WeldedPoints::Key;

  std::vector<Key> keys;
  std::vector<Vec3> points;

  void reverse() {
    std::ranges::reverse(keys);
    std::ranges::reverse(points);
  }

  std::pair<Key, Key> side(std::size_t i) const { return {keys[i], keys[(i + 1) % keys.size()]}; }
};

/// A face of the mesh after welding.
struct WeldedPolygon {
  /// The outer one first.
  std::vector<WeldedRing> rings;
  Plane plane;

  bool is_triangle() const { return rings.size() == 1 && rings[0].keys.size() == 3; }

  bool repeats_a_side() const {
    std::vector<std::pair<WeldedRing::Key, WeldedRing::Key>> sides;
    for (const WeldedRing& ring : rings) {
      for (std::size_t i = 0; i < ring.keys.size(); ++i) {
        const auto [a, b] = ring.side(i);
        sides.emplace_back(std::minmax(a, b));
      }
    }
    std::ranges::sort(sides);
    return std::ranges::adjacent_find(sides) != sides.end();
  }

  bool is_valid() const {
    if (is_triangle()) return polygon_area(rings[0].points) > kMinFaceArea;
    std::vector<LoopCorners> loops;
    for (const WeldedRing& ring : rings) {
      // The check only asks which corners are the same, and keys tell that as well as ids.
      loops.push_back({std::vector<VertexId>(ring.keys.begin(), ring.keys.end()), ring.points});
    }
    return validate_face_loops(plane, loops).has_value();
  }
};

/// The plane of a face's corners as the mesh gives them, before welding.
ModelResult<Plane> plane_as_given(std::span<const Vec3> outline, HoleLoops holes);

/// Gives a welded polygon its plane, turning the rings that run the wrong way, and checks that it is flat and uses no
/// side twice. `given` is its plane before welding. Answers whether a ring was turned.
ModelResult<bool> settle_polygon(WeldedPolygon& polygon, const Plane& given);

}  // namespace qm
