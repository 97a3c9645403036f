#pragma once

#include <deque>
#include <vector>

#include "model/solids/index_loops.h"
#include "model/solids/rebuild.h"
#include "model/solids/t_junctions.h"

// The welded cut polygons that the weld, the cut or the points that their sides took in bent off their planes, parted
// so that only small pieces lean and the rest of each keeps its plane.

namespace qm {

/// A cut polygon by the keys of its welded points.
struct IndexedPolygon {
  const FacePolygon* source = nullptr;
  IndexLoop outer;
  std::vector<IndexLoop> inner;
  /// For each point of the outer loop, where the cut put it: a corner where the polygon had it, a point that a side
  /// took in at its foot on that side.
  std::vector<Vec3> outer_was;
};

/// Parts the bent polygons among `polygons`, whose points are keys into `points`, once their sides have taken in the
/// points of `taken_in`. Two pieces of one face that a cut a hair off its plane parted go together again where both
/// ends of the cut then run on straight; with `BentCorners::CutOff`, a corner that is bent is cut off by a small
/// triangle, or a side bent at both ends by a strip, whose new points go into `points` and the sides along them, and
/// whose parting sides go into `partings`; last, points that run on nearly straight off the plane are parted off in
/// flat pieces of their own, which go into `ears` for the polygons that they become to point to.
void part_bent_polygons(std::vector<Vec3>& points, std::vector<IndexedPolygon>& polygons, const TakenIn& taken_in,
                        BentCorners bent_corners, std::vector<SolidEdge>& partings, std::deque<FacePolygon>& ears);

}  // namespace qm
