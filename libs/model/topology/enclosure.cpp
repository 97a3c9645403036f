#include "model/topology/enclosure.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// Radians. Faces that leave an edge at a smaller angle than this lie on each other.
constexpr double kMinWedgeAngle = 1e-4;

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

/// Turns about `edge` from the face towards `side`, and tells whether the first face met is reached from behind.
bool wedge_is_enclosed(const Entities& entities, EdgeUses& uses, FaceId face, EdgeId edge, Vec3 side) {
  const auto inward = uses.inward_direction(face, edge);
  if (!inward) return false;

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
  if (!nearest) return false;
  const Vec3 into_wedge = *inward * std::cos(smallest / 2) + side * std::sin(smallest / 2);
  return dot(into_wedge, entities.faces.at(*nearest).plane.normal) < 0;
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
    if (wedge_is_enclosed(entities, uses, face, edge, side)) return true;
  }
  return false;
}

bool face_is_backed(const Entities& entities, FaceId face) {
  const Face* record = entities.faces.get(face);
  return record && (face_bounds_volume(entities, face, -record->plane.normal) ||
                    face_bounds_volume(entities, face, record->plane.normal));
}

bool face_is_rim_of_sheet(const Entities& entities, FaceId face) {
  const Face& record = entities.faces.at(face);
  const auto is_level = [&](FaceId id) {
    return planes_coincide(entities.faces.at(id).plane, record.plane, kTolerance);
  };
  EdgeUses uses(entities);
  bool has_free_edge = false;
  for (const EdgeId edge : face_edges(record)) {
    const auto& faces = entities.edges.at(edge).faces;
    has_free_edge |= faces.size() == 1;
    if (std::ranges::all_of(faces, is_level)) continue;
    for (const Vec3 side : {record.plane.normal, -record.plane.normal}) {
      if (wedge_is_enclosed(entities, uses, face, edge, side)) return false;
    }
  }
  return has_free_edge;
}

}  // namespace qm
