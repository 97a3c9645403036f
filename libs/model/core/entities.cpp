/*
 * Answers questions about a container as a whole and supplies checks that run ahead of a write.
 * The comparisons combine the answers of the separate stores with the id counter where it matters.
 * The checks report failure through ModelResult and leave the container as it was, so a caller can
 * stop before changing it.
 */
#include "model/core/entities.h"

#include <algorithm>
#include <variant>

#include "model/core/tolerances.h"

namespace qm {
namespace {

/// More ids than one operation can take before memory runs out.
constexpr std::uint64_t kIdReserve = std::uint64_t{1} << 40;

}  // namespace

// Curves and the counter don't count: a container whose geometry was erased is empty yet may
// differ from a new one.
bool Entities::empty() const { return vertices.empty() && edges.empty() && faces.empty() && instances.empty(); }

bool Entities::shares_all_with(const Entities& other) const {
  return next_id == other.next_id && vertices.shares_all_with(other.vertices) && edges.shares_all_with(other.edges) &&
         faces.shares_all_with(other.faces) && instances.shares_all_with(other.instances) &&
         curves.shares_all_with(other.curves);
}

bool Entities::shares_geometry_with(const Entities& other) const {
  return vertices.shares_all_with(other.vertices) && edges.shares_all_with(other.edges) &&
         faces.shares_all_with(other.faces);
}

// Neither the edit mark nor the index takes part.
bool Entities::operator==(const Entities& other) const {
  return next_id == other.next_id && vertices == other.vertices && edges == other.edges && faces == other.faces &&
         instances == other.instances && curves == other.curves;
}

bool entity_exists(const Entities& entities, EntityId id) {
  if (const auto* vertex = std::get_if<VertexId>(&id)) return entities.vertices.contains(*vertex);
  if (const auto* edge = std::get_if<EdgeId>(&id)) return entities.edges.contains(*edge);
  if (const auto* face = std::get_if<FaceId>(&id)) return entities.faces.contains(*face);
  return entities.instances.contains(std::get<InstanceId>(id));
}

ModelResult<> require_entity(const Entities& entities, EntityId id) {
  if (!entity_exists(entities, id)) return fail(ModelError::missing_entity(id));
  return {};
}

ModelResult<> require_free_ids(const Entities& entities) {
  // Subtracting from the maximum avoids the wrap that adding the reserve to a large counter would
  // cause.
  if (entities.next_id > UINT64_MAX - kIdReserve) return fail(ModelError::limit_exceeded("entity ids"));
  return {};
}

ModelResult<> require_room(const Entities& entities) {
  // A kind exactly at the maximum already fails, as one more record would exceed it.
  if (std::max({entities.vertices.size(), entities.edges.size(), entities.faces.size()}) >= kMaxEntitiesPerKind) {
    return fail(ModelError::limit_exceeded("entities per collection"));
  }
  return {};
}

}  // namespace qm
