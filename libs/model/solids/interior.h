#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "geom/box_tree.h"
#include "model/solids/face_polygon.h"

namespace qm {

/// How often the triangles wrap around the point: 1 inside a closed surface that looks outward, 0 outside it. A small
/// gap in the surface changes it only a little.
double winding_number(std::span<const SolidTriangle> triangles, const Vec3& point);

/// The space that a closed surface encloses, made ready for many questions.
class SolidInterior {
 public:
  explicit SolidInterior(std::span<const FacePolygon> faces);

  std::size_t triangle_count() const { return triangles_.size(); }

  /// Whether the winding number is above one half.
  bool contains(const Vec3& point) const;

 private:
  /// How many more times the solid is left than entered going straight up from the point, and straight down.
  std::pair<int, int> exits_up_and_down(const Vec3& point) const;

  std::vector<SolidTriangle> triangles_;
  BoxTree tree_;
};

}  // namespace qm
