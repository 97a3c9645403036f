#include "model/topology/enclosure.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// Radians. Faces that leave an edge at a smaller angle than this lie on each other.
constexpr double kMinWedgeAngle = 1e-4;
/// A face whose normal is this close to straight up looks up, as a floor does.
constexpr double kFloorCosine = 0.7071;
/// A ray that meets a face at a smaller cosine than this runs along it rather than through it.
constexpr double kGrazingCosine = 1e-6;

/// Finds how a face walks an edge, reading each face once however many of its edges are asked for.
class EdgeUses {
 public:
  explicit EdgeUses(const Entities& entities) : entities_(entities) {}

  std::optional<Vec3> inward_direction(FaceId id, EdgeId edge) {
    const Face& face = entities_.faces.at(id);
    auto [entry, is_new] = by_face_.try_emplace(id);
    auto& uses = entry->second;
    if (is_new) for_each_use(face, [&](EdgeUse use) { uses.emplace(use.edge, use); });
    const auto use = uses.find(edge);
    return use == uses.end() ? std::nullopt : face_inward_direction(entities_, face, use->second);
  }

 private:
  const Entities& entities_;
  std::unordered_map<FaceId, std::unordered_map<EdgeId, EdgeUse>> by_face_;
};

/// Turns about `edge` from the face towards `side`, and gives the angle at which it meets the first face when that
/// face is reached from behind, so that the wedge between them is enclosed.
std::optional<double> enclosed_wedge(const Entities& entities, EdgeUses& uses, FaceId face, EdgeId edge, Vec3 side) {
  const auto inward = uses.inward_direction(face, edge);
  if (!inward) return std::nullopt;

  std::optional<FaceId> nearest;
  double smallest = kTau - kMinWedgeAngle;
  for (const FaceId other : entities.edges.at(edge).faces) {
    const auto along = other == face ? std::nullopt : uses.inward_direction(other, edge);
    if (!along) continue;
    double angle = std::atan2(dot(side, *along), dot(*inward, *along));
    if (angle < 0) angle += kTau;
    if (angle > kMinWedgeAngle && angle < smallest) {
      smallest = angle;
      nearest = other;
    }
  }
  if (!nearest) return std::nullopt;
  const Vec3 into_wedge = *inward * std::cos(smallest / 2) + side * std::sin(smallest / 2);
  if (dot(into_wedge, entities.faces.at(*nearest).plane.normal) >= 0) return std::nullopt;
  return smallest;
}

/// Whether the first face that a ray from inside the face meets behind it is met from behind, which makes the face
/// the skin of a solid; none when the ray meets nothing.
std::optional<bool> solid_lies_behind(const Entities& entities, FaceId id) {
  const auto start = face_interior_point(entities, id);
  if (!start) return std::nullopt;
  const Vec3 back = -entities.faces.at(id).plane.normal;
  // The ray reaches past any point that an operation accepts.
  const Vec3 end = *start + back * (4 * kMaxCoordinate);
  std::optional<double> nearest;
  bool from_behind = false;
  for (const FaceId other : index_query_segment_faces(entities, *start, end)) {
    const Plane& plane = entities.faces.at(other).plane;
    const double approach = dot(back, plane.normal);
    if (other == id || std::abs(approach) <= kGrazingCosine) continue;
    const double reach = -plane.signed_distance(*start) / approach;
    if (!(reach > kTolerance) || (nearest && reach >= *nearest)) continue;
    if (!face_contains_point(entities, entities.faces.at(other), *start + back * reach)) continue;
    nearest = reach;
    from_behind = approach > 0;
  }
  if (!nearest) return std::nullopt;
  return from_behind;
}

/// Whether faces that stand behind the face close a hollow there, as the walls of a box without a floor do under its
/// top. Faces in its own plane, or in front of it, do not.
bool hollow_opens_behind(const Entities& entities, FaceId face) {
  const Vec3 back = -entities.faces.at(face).plane.normal;
  EdgeUses uses(entities);
  return std::ranges::any_of(face_edges(entities.faces.at(face)), [&](EdgeId edge) {
    const auto angle = enclosed_wedge(entities, uses, face, edge, back);
    return angle && *angle < kPi - kMinWedgeAngle;
  });
}

}  // namespace

bool face_contains_point(const Entities& entities, const Face& face, Vec3 point) {
  const FacePoints points = face_points(entities, face);
  return point_in_polygon(point, face.plane, points.outer, points.holes, kTolerance) == PointInPolygon::Inside;
}

std::optional<Vec3> face_inward_direction(const Entities& entities, const Face& face, EdgeUse use) {
  const auto ends = edge_points(entities, use.edge);
  if (!ends) return std::nullopt;
  return vec3_normalize_checked(cross(face.plane.normal, use.reversed ? ends->a - ends->b : ends->b - ends->a));
}

bool face_bounds_volume(const Entities& entities, FaceId face, Vec3 side) {
  const Face* record = entities.faces.get(face);
  if (!record) return false;
  EdgeUses uses(entities);
  for (const EdgeId edge : face_edges(*record)) {
    if (enclosed_wedge(entities, uses, face, edge, side)) return true;
  }
  return false;
}

bool face_is_backed(const Entities& entities, FaceId face, double distance) {
  const Face* record = entities.faces.get(face);
  if (!record) return false;
  if (!face_bounds_volume(entities, face, -record->plane.normal) &&
      !face_bounds_volume(entities, face, record->plane.normal))
    return false;
  if (distance > 0) return true;
  if (const auto solid = solid_lies_behind(entities, face)) return *solid;
  // Nothing lies behind the face. Neighbours in its plane back a tile of paving on the ground, which faces down, or
  // the rim of a floor plan, but there is nothing there to hollow out; a sunken tile beside one encloses only what lies
  // in front of it. A sheet that looks up is seen from above, as a floor, and a push into it sinks a pocket.
  return record->plane.normal.z >= kFloorCosine || hollow_opens_behind(entities, face);
}

}  // namespace qm
