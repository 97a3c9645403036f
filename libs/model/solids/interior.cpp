#include "model/solids/interior.h"

#include <cmath>

#include "geom/ray.h"

namespace qm {
namespace {

/// Two directions that nothing is built along.
constexpr Vec3 kFirstProbe{0.1372913, 0.0918427, 0.9862637};
constexpr Vec3 kSecondProbe{-0.0764139, 0.1583971, -0.9844143};

}  // namespace

double winding_number(std::span<const SolidTriangle> triangles, const Vec3& point) {
  double solid_angle = 0;
  for (const SolidTriangle& triangle : triangles) {
    const Vec3 a = triangle[0] - point;
    const Vec3 b = triangle[1] - point;
    const Vec3 c = triangle[2] - point;
    const Vec3 size{length(a), length(b), length(c)};
    const double spread = size.x * size.y * size.z + dot(a, b) * size.z + dot(a, c) * size.y + dot(b, c) * size.x;
    const double angle = 2 * std::atan2(dot(a, cross(b, c)), spread);
    if (std::isfinite(angle)) solid_angle += angle;
  }
  return solid_angle / (4 * kPi);
}

SolidInterior::SolidInterior(std::span<const FacePolygon> faces) : triangles_(triangulate_face_polygons(faces)) {
  std::vector<Aabb> boxes;
  for (const SolidTriangle& triangle : triangles_) boxes.push_back(aabb_of(triangle));
  tree_ = BoxTree(boxes);
}

bool SolidInterior::contains(const Vec3& point) const {
  if (!tree_.bounds().contains(point)) return false;
  // A ray counts the winding number exactly, unless it grazes an edge or slips through a gap. Two do not both.
  const int exits = exits_along({point, kFirstProbe});
  return exits == exits_along({point, kSecondProbe}) ? exits > 0 : winding_number(triangles_, point) > 0.5;
}

int SolidInterior::exits_along(const Ray& ray) const {
  int exits = 0;
  tree_.visit_along(ray, 0, kInfinity, [&](std::uint32_t index) {
    const auto& [a, b, c] = triangles_[index];
    if (ray_triangle_hit(ray, a, b, c)) exits += dot(cross(b - a, c - a), ray.direction) > 0 ? 1 : -1;
  });
  return exits;
}

}  // namespace qm
