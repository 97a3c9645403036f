#include "model/solids/edge_walks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/topology/lookups.h"

namespace qm {

std::unordered_map<EdgeId, EdgeWalks> edge_walks(const Entities& entities) {
  std::unordered_map<EdgeId, EdgeWalks> walks;
  for (const auto& [id, face] : entities.faces) {
    for_each_use(face, [&](EdgeUse use) { ++(use.reversed ? walks[use.edge].backward : walks[use.edge].forward); });
  }
  return walks;
}

bool take_turns_around(const Segment& edge, std::vector<EdgeWalk>& walks) {
  const Vec3 along = vec3_normalize_checked(edge.b - edge.a).value_or(kUnitZ);
  const Vec3 u = any_perpendicular(along);
  const Vec3 v = cross(along, u);
  std::ranges::stable_sort(walks, {}, [&](const EdgeWalk& walk) {
    const Vec3 into_face = cross(walk.normal, walk.reversed ? -along : along);
    return std::pair{std::atan2(dot(v, into_face), dot(u, into_face)), walk.reversed};
  });
  for (std::size_t i = 0; i < walks.size(); ++i) {
    if (walks[i].reversed == walks[(i + 1) % walks.size()].reversed) return false;
  }
  return true;
}

bool faces_take_turns(const Entities& entities, EdgeId id) {
  std::vector<EdgeWalk> walks;
  for (const FaceId face_id : entities.edges.at(id).faces) {
    const Face& face = entities.faces.at(face_id);
    for_each_use(face, [&](EdgeUse use) {
      if (use.edge == id) walks.push_back({walks.size(), face.plane.normal, use.reversed});
    });
  }
  return take_turns_around(edge_points(entities, id).value(), walks);
}

}  // namespace qm
