#pragma once

#include <cstddef>
#include <span>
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
  /// How many more times the ray leaves the solid than it enters.
  int exits_along(const Ray& ray) const;

  std::vector<SolidTriangle> triangles_;
  BoxTree tree_;
};

}  // namespace qm
