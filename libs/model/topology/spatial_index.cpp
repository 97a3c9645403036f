#include "model/topology/spatial_index.h"

#include <string_view>
#include <vector>

#include "model/topology/geometry_changes.h"
#include "model/topology/invalid_record.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// The box under which an entity is filed: empty, and so not filed, when it is missing or not finite.
Aabb filed_box(const Entities& entities, VertexId id) {
  const std::optional<Vec3> position = vertex_position(entities, id);
  return position && is_finite(*position) ? Aabb{*position, *position} : Aabb{};
}

Aabb filed_box(const Entities& entities, EdgeId id) {
  const std::optional<Segment> ends = edge_points(entities, id);
  return ends && is_finite(ends->a) && is_finite(ends->b) ? aabb_of(ends->a, ends->b) : Aabb{};
}

Aabb filed_box(const Entities& entities, FaceId id) { return face_bounds(entities, id); }

template <class Store>
BoxIndex file_all(const Entities& entities, const Store& store) {
  std::vector<BoxIndex::Item> items;
  items.reserve(store.size());
  for (const auto& [id, record] : store) items.push_back({id.value, filed_box(entities, id)});
  return BoxIndex(items);
}

/// False when filing everything anew would be quicker, or is needed because a box is not where it should be.
template <class Key>
bool refile(BoxIndex& index, const std::vector<Key>& changed, const Entities& before, const Entities& now) {
  if (changed.size() > index.size() / 3) return false;
  for (const Key id : changed) {
    const Aabb old_box = filed_box(before, id);
    const Aabb new_box = filed_box(now, id);
    if (old_box == new_box) continue;
    if (!index.erase({id.value, old_box})) return false;
    index.insert({id.value, new_box});
  }
  return true;
}

template <class Store>
ModelResult<> check_filing(const BoxIndex& index, const Entities& entities, const Store& store, std::string_view kind,
                           std::string_view place) {
  if (index.size() != store.size()) {
    return invalid_record("spatial index: {} {} indexed, {} exist", index.size(), kind, store.size());
  }
  for (const auto& [id, record] : store) {
    if (!index.contains({id.value, filed_box(entities, id)})) {
      return invalid_record("spatial index: {} not indexed at its {}", id, place);
    }
  }
  return {};
}

}  // namespace

SpatialIndex::SpatialIndex(const Entities& entities) { remember(entities); }

SpatialIndex::SpatialIndex(const SpatialIndex& other) {
  // The copy follows a container on from what `other` describes, which copies of the container that stay behind, an
  // undo step's say, share. Filed there, a kind serves them all; filed in the copy, it would be filed again for each.
  other.vertices();
  other.edges();
  other.faces();
  const std::lock_guard lock(other.mutex_);
  filed_ = other.filed_;
  vertices_ = other.vertices_;
  edges_ = other.edges_;
  faces_ = other.faces_;
}

template <class Store>
const BoxIndex& SpatialIndex::filed(std::optional<BoxIndex>& index, const Store& store) const {
  const std::lock_guard lock(mutex_);
  if (!index) index = file_all(filed_, store);
  return *index;
}

const BoxIndex& SpatialIndex::vertices() const { return filed(vertices_, filed_.vertices); }
const BoxIndex& SpatialIndex::edges() const { return filed(edges_, filed_.edges); }
const BoxIndex& SpatialIndex::faces() const { return filed(faces_, filed_.faces); }

bool SpatialIndex::describes(const Entities& entities) const { return filed_.shares_geometry_with(entities); }

void SpatialIndex::catch_up(const Entities& entities) {
  const std::lock_guard lock(mutex_);
  const GeometryChanges changes = geometry_changes(entities, filed_);
  // A kind not yet searched is filed from the records as they are when it first is.
  if (vertices_ && !refile(*vertices_, changes.vertices, filed_, entities))
    vertices_ = file_all(entities, entities.vertices);
  if (edges_ && !refile(*edges_, changes.edges, filed_, entities)) edges_ = file_all(entities, entities.edges);
  if (faces_ && !refile(*faces_, changes.faces, filed_, entities)) faces_ = file_all(entities, entities.faces);
  remember(entities);
}

void SpatialIndex::remember(const Entities& entities) {
  filed_.vertices = entities.vertices;
  filed_.edges = entities.edges;
  filed_.faces = entities.faces;
}

ModelResult<> SpatialIndex::check() const {
  // A kind not yet filed will be filed from the records it remembers, which is right by construction.
  const std::lock_guard lock(mutex_);
  if (vertices_) QM_TRY(check_filing(*vertices_, filed_, filed_.vertices, "vertices", "position"));
  if (edges_) QM_TRY(check_filing(*edges_, filed_, filed_.edges, "edges", "position"));
  if (faces_) QM_TRY(check_filing(*faces_, filed_, filed_.faces, "faces", "box"));
  return {};
}

ModelResult<> check_spatial_index(const Entities& entities) {
  if (!entities.index.is_built()) return {};
  return entities.index.current(entities).check();
}

}  // namespace qm
