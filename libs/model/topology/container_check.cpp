#include "model/topology/container_check.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/parallel.h"
#include "model/core/id_lists.h"
#include "model/core/store_runs.h"
#include "model/core/tolerances.h"
#include "model/topology/curve_check.h"
#include "model/topology/face_check.h"
#include "model/topology/geometry_changes.h"
#include "model/topology/invalid_record.h"
#include "model/topology/lookups.h"
#include "model/topology/spatial_index.h"

namespace qm {
namespace {

/// A longer list is sorted or hashed before it is searched again and again.
constexpr std::size_t kMaxScannedIds = 32;

/// The place of the first id that stands in the list for the second time, or the size of the list.
template <class Key>
std::size_t first_repeat(std::span<const Key> ids) {
  std::unordered_set<Key> seen;
  for (auto id = ids.begin(); id != ids.end(); ++id) {
    const bool is_new = ids.size() <= kMaxScannedIds ? std::find(ids.begin(), id, *id) == id : seen.insert(*id).second;
    if (!is_new) return id - ids.begin();
  }
  return ids.size();
}

/// Checks that `owner` lists each id once, and that `links_back(id)` holds for it.
template <class OwnerId, class Key, class LinksBack>
ModelResult<> check_links(OwnerId owner, std::span<const Key> ids, LinksBack links_back) {
  const std::size_t repeat = first_repeat(ids);
  for (std::size_t i = 0; i < repeat; ++i) {
    if (!links_back(ids[i])) return invalid_record("{} lists {} which does not use it", owner, ids[i]);
  }
  if (repeat < ids.size()) return invalid_record("{} lists {} twice", owner, ids[repeat]);
  return {};
}

/// Checks records one at a time. Each kind relies on the kinds before it, and on its own lower ids, being sound.
class RecordCheck {
 public:
  explicit RecordCheck(const Entities& entities) : entities_(entities) {}

  template <class Store>
  ModelResult<> all(const Store& store) {
    for (const auto& [id, record] : store) QM_TRY(one(id, record));
    return {};
  }

  template <class Key, class Record>
  ModelResult<> some(const ChunkedStore<Key, Record>& store, std::type_identity_t<std::span<const Key>> ids) {
    for (const Key id : ids) {
      if (const Record* record = store.get(id)) QM_TRY(one(id, *record));
    }
    return {};
  }

 private:
  template <class Key, class Record>
  ModelResult<> one(Key id, const Record& record) {
    if (id.value > entities_.next_id) return invalid_record("{} above id counter", id);
    return check(id, record);
  }

  ModelResult<> check(VertexId id, const Vertex& vertex) const {
    if (!is_finite(vertex.position)) return invalid_record("{} non-finite", id);
    if (vertex.edges.empty()) return invalid_record("{} is an orphan vertex", id);
    return check_links(id, std::span<const EdgeId>(vertex.edges), [&](EdgeId link) {
      const Edge* edge = entities_.edges.get(link);
      return edge && edge->touches(id);
    });
  }

  ModelResult<> check(EdgeId id, const Edge& edge) {
    if (edge.v[0] == edge.v[1]) return invalid_record("{} is a loop edge", id);
    for (const VertexId end : edge.v) {
      if (!vertex_lists(end, id)) return invalid_record("{} endpoint {} missing or not linked", id, end);
    }
    const Vertex& start = entities_.vertices.at(edge.v[0]);
    const Vertex& end = entities_.vertices.at(edge.v[1]);
    const auto is_earlier_twin = [&](EdgeId other) {
      return other < id && entities_.edges.at(other).joins(edge.v[0], edge.v[1]);
    };
    if (std::ranges::any_of((start.edges.size() < end.edges.size() ? start : end).edges, is_earlier_twin)) {
      return invalid_record("{} duplicates another edge between {} and {}", id, edge.v[0], edge.v[1]);
    }
    if (!(distance(start.position, end.position) > kMinEdgeLength)) {
      return invalid_record("{} is shorter than the tolerance", id);
    }
    return check_links(id, std::span<const FaceId>(edge.faces), [&](FaceId face) { return face_uses(face, id); });
  }

  ModelResult<> check(FaceId id, const Face& face) const { return check_face(entities_, id, face); }

  ModelResult<> check(InstanceId id, const ComponentInstance& instance) const {
    if (!mat4_is_finite(instance.transform)) return invalid_record("{} has a non-finite transform", id);
    return {};
  }

  bool vertex_lists(VertexId id, EdgeId edge) {
    const Vertex* vertex = entities_.vertices.get(id);
    if (!vertex) return false;
    if (vertex->edges.size() <= kMaxScannedIds) return lists(vertex->edges, edge);
    std::vector<EdgeId>& sorted = edges_of_hubs_[id];
    if (sorted.empty()) sorted = sorted_unique(std::vector(vertex->edges.begin(), vertex->edges.end()));
    return std::ranges::binary_search(sorted, edge);
  }

  bool face_uses(FaceId id, EdgeId edge) {
    const Face* face = entities_.faces.get(id);
    if (!face) return false;
    if (face->inner.empty() && face->outer.size() <= kMaxScannedIds) {
      return std::ranges::find(face->outer, edge, &EdgeUse::edge) != face->outer.end();
    }
    std::vector<EdgeId>& sorted = edges_of_large_faces_[id];
    if (sorted.empty()) sorted = face_edges(*face);
    return std::ranges::binary_search(sorted, edge);
  }

  const Entities& entities_;
  std::unordered_map<VertexId, std::vector<EdgeId>> edges_of_hubs_;
  std::unordered_map<FaceId, std::vector<EdgeId>> edges_of_large_faces_;
};

/// The records that a change can have made unsound: those that moved or were reshaped, and both ends of every link
/// that was made or broken.
GeometryChanges suspects_of_change(const Entities& now, const Entities& earlier) {
  GeometryChanges suspects = geometry_changes(now, earlier);
  now.vertices.for_each_change(earlier.vertices, [&](VertexId id, const Vertex* before, const Vertex*) {
    suspects.vertices.push_back(id);
    if (before) append_ids(suspects.edges, before->edges);
  });
  now.edges.for_each_change(earlier.edges, [&](EdgeId id, const Edge* before, const Edge* after) {
    suspects.edges.push_back(id);
    if (!before) return;
    if (!after || after->v != before->v) append_ids(suspects.vertices, before->v);
    for (const FaceId face : before->faces) {
      if (!after || !lists(after->faces, face)) suspects.faces.push_back(face);
    }
  });
  now.faces.for_each_change(earlier.faces, [&](FaceId, const Face* before, const Face* after) {
    if (before && (!after || after->outer != before->outer || after->inner != before->inner)) {
      append_ids(suspects.edges, face_edges(*before));
    }
  });
  return {sorted_unique(std::move(suspects.vertices)), sorted_unique(std::move(suspects.edges)),
          sorted_unique(std::move(suspects.faces))};
}

bool has_ids_from(const Entities& entities, std::uint64_t first) {
  const auto has = [&]<class Key, class Record>(const ChunkedStore<Key, Record>& store) {
    return store.from(Key{first}) != store.end();
  };
  return has(entities.vertices) || has(entities.edges) || has(entities.faces) || has(entities.instances) ||
         has(entities.curves);
}

/// Whether every record of the store is sound, checked in runs side by side. A run may meet a record that relies on
/// an unsound one of a lower id, and then anything; it only says that something is wrong.
template <class Key, class Record>
bool all_sound(const Entities& entities, const ChunkedStore<Key, Record>& store) {
  constexpr std::size_t kRunLength = 2048;
  const StoreRuns runs(store, entities.next_id, kRunLength);
  std::atomic<bool> sound = true;
  parallel_for(runs.size(), [&](std::size_t run) {
    RecordCheck check(entities);
    try {
      if (sound.load(std::memory_order_relaxed) && !check.all(runs.records(run))) sound = false;
    } catch (...) {
      sound = false;
    }
  });
  return sound;
}

}  // namespace

ModelResult<> check_entities(const Entities& entities) {
  // Most containers are sound, and the records of each kind are checked side by side; only when one is not does the
  // check go through them in order, to name the first fault.
  if (all_sound(entities, entities.vertices) && all_sound(entities, entities.edges) &&
      all_sound(entities, entities.faces) && all_sound(entities, entities.instances)) {
    QM_TRY(check_curves(entities));
    return check_spatial_index(entities);
  }
  RecordCheck check(entities);
  QM_TRY(check.all(entities.vertices));
  QM_TRY(check.all(entities.edges));
  QM_TRY(check.all(entities.faces));
  QM_TRY(check.all(entities.instances));
  QM_TRY(check_curves(entities));
  return check_spatial_index(entities);
}

ModelResult<> check_entities(const Entities& entities, const Entities& earlier_valid) {
  if (entities.shares_all_with(earlier_valid)) return {};
  // An undo lowers the counter, which is no fault as long as it also removes the records above it.
  if (entities.next_id < earlier_valid.next_id && has_ids_from(entities, entities.next_id + 1)) {
    return check_entities(entities);
  }
  const GeometryChanges suspects = suspects_of_change(entities, earlier_valid);
  RecordCheck check(entities);
  QM_TRY(check.some(entities.vertices, suspects.vertices));
  QM_TRY(check.some(entities.edges, suspects.edges));
  QM_TRY(check.some(entities.faces, suspects.faces));
  QM_TRY(check.some(entities.instances, entities.instances.changed_ids(earlier_valid.instances)));
  return check_curves(entities, earlier_valid, suspects.edges);
}

}  // namespace qm
