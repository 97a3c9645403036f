/*
 * Keeps ids of mixed kinds in one sorted set per kind and turns selections into lists or vertices.
 * A mixed id is resolved to its own type once, in a shared helper, and the single-id operations
 * then act on the matching set. Only the functions that are given a container look at records, so
 * the sets themselves can hold stale ids.
 */
#include "model/core/entity_set.h"

#include <variant>

#include "model/core/entities.h"

namespace qm {
namespace {

/// Calls `apply` with the part of `set` that holds ids of the kind of `id`, and with the id in that type.
template <class Set, class Apply>
bool with_kind(Set& set, EntityId id, Apply apply) {
  if (const auto* vertex = std::get_if<VertexId>(&id)) return apply(set.vertices, *vertex);
  if (const auto* edge = std::get_if<EdgeId>(&id)) return apply(set.edges, *edge);
  if (const auto* face = std::get_if<FaceId>(&id)) return apply(set.faces, *face);
  // What remains must be an instance id; std::get throws for another kind.
  return apply(set.instances, std::get<InstanceId>(id));
}

template <class Key, class Record>
std::set<Key> id_set(const ChunkedStore<Key, Record>& store) {
  // A named vector ensures that both iterators come from the same list.
  const std::vector<Key> ids = store.ids();
  return {ids.begin(), ids.end()};
}

}  // namespace

EntitySet EntitySet::of(std::span<const EntityId> ids) {
  EntitySet set;
  for (const EntityId id : ids) set.insert(id);
  return set;
}

bool EntitySet::insert(EntityId id) {
  return with_kind(*this, id, [](auto& ids, auto typed) { return ids.insert(typed).second; });
}

bool EntitySet::erase(EntityId id) {
  return with_kind(*this, id, [](auto& ids, auto typed) { return ids.erase(typed) > 0; });
}

bool EntitySet::contains(EntityId id) const {
  return with_kind(*this, id, [](const auto& ids, auto typed) { return ids.contains(typed); });
}

std::size_t EntitySet::size() const { return vertices.size() + edges.size() + faces.size() + instances.size(); }

std::vector<EntityId> EntitySet::ids() const {
  std::vector<EntityId> all;
  all.reserve(size());
  all.insert(all.end(), vertices.begin(), vertices.end());
  all.insert(all.end(), edges.begin(), edges.end());
  all.insert(all.end(), faces.begin(), faces.end());
  all.insert(all.end(), instances.begin(), instances.end());
  return all;
}

EntitySet select_all(const Entities& entities) {
  // The empty first braces leave the vertices out. The order of the values must follow the fields
  // of EntitySet.
  return {{}, id_set(entities.edges), id_set(entities.faces), id_set(entities.instances)};
}

std::set<VertexId> selection_vertices(const EntitySet& set, const Entities& entities) {
  // Vertex ids are copied unchecked, whereas edges and faces that are gone are skipped below.
  // Instances add nothing.
  std::set<VertexId> touched = set.vertices;
  const auto add_ends = [&](EdgeId id) {
    if (const Edge* edge = entities.edges.get(id)) touched.insert(edge->v.begin(), edge->v.end());
  };
  for (const EdgeId edge : set.edges) add_ends(edge);
  for (const FaceId id : set.faces) {
    // Neighbouring edges share ends, which the set merges: a triangle offers six ends and yields
    // three vertices.
    if (const Face* face = entities.faces.get(id)) for_each_use(*face, [&](EdgeUse use) { add_ends(use.edge); });
  }
  return touched;
}

}  // namespace qm
