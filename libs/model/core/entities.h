#pragma once

#include <cstdint>

#include "base/check.h"
#include "model/core/chunked_store.h"
#include "model/core/entity_records.h"
#include "model/core/ids.h"
#include "model/core/index_slot.h"
#include "model/core/model_error.h"

namespace qm {

/// Whether `run_edit` is at work on a container. It belongs to that one object: copies start without an open edit.
struct EditMark {
  bool open = false;

  EditMark() = default;
  EditMark(const EditMark&) noexcept {}
  EditMark& operator=(const EditMark&) noexcept { return *this; }
};

/// One container of geometry: the root of a model or the inside of a definition. Copying it costs next to nothing.
/// Records may be written directly; model/topology/primitives.h keeps the links between them in step.
struct Entities {
  ChunkedStore<VertexId, Vertex> vertices;
  ChunkedStore<EdgeId, Edge> edges;
  ChunkedStore<FaceId, Face> faces;
  ChunkedStore<InstanceId, ComponentInstance> instances;
  ChunkedStore<CurveId, Curve> curves;
  /// The last id handed out, to a record of any kind.
  std::uint64_t next_id = 0;

  EditMark edit;
  IndexSlot index;

  /// Hands out the next id. Outside `run_edit`, call `require_free_ids` first.
  template <class Key>
  Key take_id() {
    QM_CHECK(next_id < UINT64_MAX);
    return Key{++next_id};
  }

  /// No vertices, edges, faces or instances.
  bool empty() const;

  /// True when neither container has been written since one was copied from the other. Takes no time: a cache keeps
  /// a copy of the container it was made from and asks this.
  bool shares_all_with(const Entities& other) const;

  /// The same for the vertices, edges and faces alone: what is drawn and indexed of the container.
  bool shares_geometry_with(const Entities& other) const;

  /// Equal records and equal counters.
  bool operator==(const Entities& other) const;
};

/// The record, or null.
inline const Edge* edge_by_id(const Entities& entities, EdgeId id) { return entities.edges.get(id); }
inline const Face* face_by_id(const Entities& entities, FaceId id) { return entities.faces.get(id); }
inline const ComponentInstance* instance_by_id(const Entities& entities, InstanceId id) {
  return entities.instances.get(id);
}

bool entity_exists(const Entities& entities, EntityId id);

/// Fails with "entity not found" unless the entity exists.
ModelResult<> require_entity(const Entities& entities, EntityId id);

/// Fails when the id counter is so near its end that an operation could run out of ids. Only a forged file gets there.
ModelResult<> require_free_ids(const Entities& entities);

/// Fails when the container holds as many vertices, edges or faces as it may.
ModelResult<> require_room(const Entities& entities);

}  // namespace qm
