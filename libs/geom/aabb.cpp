/*
 * Builds boxes and rectangles by growing an empty one point by point, so no points give an empty
 * result.
 */
#include "geom/aabb.h"

namespace qm {

Aabb aabb_of(std::span<const Vec3> points) {
  Aabb box;
  for (const Vec3& point : points) box.add(point);
  return box;
}

Aabb aabb_transform(const Aabb& box, const Mat4& m) {
  if (box.empty()) return box;
  Aabb carried;
  // Once the matrix turns the box, any corner can become an extreme, so two opposite ones would
  // not do.
  for (unsigned index = 0; index < 8; ++index) {
    const Vec3 corner = mat4_transform_point(m, box.corner(index));
    if (is_finite(corner)) carried.add(corner);
  }
  return carried;
}

double aabb_diagonal(const Aabb& box) { return box.empty() ? 0 : length(box.size()); }

Aabb2 aabb_of(std::span<const Vec2> points) {
  Aabb2 rectangle;
  for (const Vec2 point : points) rectangle.add(point);
  return rectangle;
}

}  // namespace qm
