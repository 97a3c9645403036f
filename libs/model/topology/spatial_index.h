#pragma once

#include <mutex>
#include <optional>

#include "model/core/entities.h"
#include "model/topology/box_index.h"

namespace qm {

/// The boxes of a container's vertices, edges and faces. It keeps a copy of the records it has filed, which costs
/// nothing, and follows the container by filing anew what differs from that copy. Each kind is filed when it is first
/// searched, so that a search of vertices alone does not pay for the faces. Safe under concurrent readers.
class SpatialIndex {
 public:
  explicit SpatialIndex(const Entities& entities);
  SpatialIndex(const SpatialIndex& other);
  SpatialIndex& operator=(const SpatialIndex&) = delete;

  /// Whether the container's geometry has not been written since the index last saw it.
  bool describes(const Entities& entities) const;

  void catch_up(const Entities& entities);

  /// Whether every record is filed under its box, and nothing else is.
  ModelResult<> check() const;

  const BoxIndex& vertices() const;
  const BoxIndex& edges() const;
  const BoxIndex& faces() const;

 private:
  void remember(const Entities& entities);

  /// `index`, filed from `store` now if it has not been.
  template <class Store>
  const BoxIndex& filed(std::optional<BoxIndex>& index, const Store& store) const;

  Entities filed_;
  mutable std::mutex mutex_;
  mutable std::optional<BoxIndex> vertices_;
  mutable std::optional<BoxIndex> edges_;
  mutable std::optional<BoxIndex> faces_;
};

/// Compares the container's index, if it has one, with its records.
ModelResult<> check_spatial_index(const Entities& entities);

}  // namespace qm
