#include "model/solids/interior.h"

#include <cmath>

#include "geom/exact_signs.h"

namespace qm {
namespace {

Vec2 xy(const Vec3& p) { return {p.x, p.y}; }
Vec2 yz(const Vec3& p) { return {p.y, p.z}; }
Vec2 zx(const Vec3& p) { return {p.z, p.x}; }

// The point asked about is taken as moved by (e, e^2, e^3) for an e too small to matter, so that it lies on no plane
// or line of the triangles, and the vertical line through it passes through no side or corner of theirs. Where a sign
// is 0 for the point itself, the nudge decides it, from the leading term of the sign in e.

/// The sign of the turn from `a` to `b` to the nudged point `p`, seen from above.
int turn_to_nudged(Vec2 a, Vec2 b, Vec2 p) {
  if (const int turn = orient2d_sign(a, b, p)) return turn;
  if (a.y != b.y) return a.y > b.y ? 1 : -1;
  return b.x > a.x ? 1 : b.x < a.x ? -1 : 0;
}

/// 1 where the nudged point lies below the triangle's plane as seen from the side where it turns counter-clockwise,
/// -1 above it.
int side_of_nudged(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& p, int turn_from_above) {
  if (const int side = orient3d_sign(a, b, c, p)) return side;
  if (const int x = orient2d_sign(yz(a), yz(b), yz(c))) return -x;
  if (const int y = orient2d_sign(zx(a), zx(b), zx(c))) return -y;
  return -turn_from_above;
}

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
  // Counted exactly, the crossings of the surface above the point and below it each give the winding number, unless
  // the surface has a gap there, where the two differ.
  const auto [up, down] = exits_up_and_down(point);
  return up == down ? up > 0 : winding_number(triangles_, point) > 0.5;
}

std::pair<int, int> SolidInterior::exits_up_and_down(const Vec3& point) const {
  std::pair<int, int> exits{0, 0};
  const Aabb column{{point.x, point.y, -kInfinity}, {point.x, point.y, kInfinity}};
  const Vec2 foot = xy(point);
  tree_.visit_overlapping(column, [&](std::uint32_t index) {
    const auto& [a, b, c] = triangles_[index];
    // The turn seen from above is the sign of the normal's height: a triangle that turns counter-clockwise there is
    // left going up.
    const int turn = orient2d_sign(xy(a), xy(b), xy(c));
    if (turn == 0 || turn_to_nudged(xy(a), xy(b), foot) != turn || turn_to_nudged(xy(b), xy(c), foot) != turn ||
        turn_to_nudged(xy(c), xy(a), foot) != turn) {
      return;
    }
    if (side_of_nudged(a, b, c, point, turn) == turn) {
      exits.first += turn;
    } else {
      exits.second -= turn;
    }
  });
  return exits;
}

}  // namespace qm
