#pragma once

#include <cstddef>
#include <set>
#include <span>
#include <vector>

#include "model/core/ids.h"

namespace qm {

struct Entities;

/// Some entities of one container, such as the selection. It may name entities that no longer exist.
struct EntitySet {
  std::set<VertexId> vertices;
  std::set<EdgeId> edges;
  std::set<FaceId> faces;
  std::set<InstanceId> instances;

  static EntitySet of(std::span<const EntityId> ids);

  /// Both answer whether the set changed.
  bool insert(EntityId id);
  bool erase(EntityId id);

  bool contains(EntityId id) const;
  std::size_t size() const;
  bool empty() const { return size() == 0; }

  /// The vertices, then the edges, the faces and the instances, each kind ascending.
  std::vector<EntityId> ids() const;

  bool operator==(const EntitySet&) const = default;
};

/// Every edge, face and instance of the container.
EntitySet select_all(const Entities& entities);

/// The set's own vertices and those of its edges and faces.
std::set<VertexId> selection_vertices(const EntitySet& set, const Entities& entities);

}  // namespace qm
