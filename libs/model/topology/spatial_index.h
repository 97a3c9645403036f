#pragma once

#include "model/core/entities.h"
#include "model/topology/box_index.h"

namespace qm {

/// The boxes of a container's vertices, edges and faces. It keeps a copy of the records it has filed, which costs
/// nothing, and follows the container by filing anew what differs from that copy.
class SpatialIndex {
 public:
  explicit SpatialIndex(const Entities& entities);

  /// Whether the container's geometry has not been written since the index last saw it.
  bool describes(const Entities& entities) const;

  void catch_up(const Entities& entities);

  /// Whether every record is filed under its box, and nothing else is.
  ModelResult<> check() const;

  const BoxIndex& vertices() const { return vertices_; }
  const BoxIndex& edges() const { return edges_; }
  const BoxIndex& faces() const { return faces_; }

 private:
  void remember(const Entities& entities);

  Entities filed_;
  BoxIndex vertices_;
  BoxIndex edges_;
  BoxIndex faces_;
};

/// Compares the container's index, if it has one, with its records.
ModelResult<> check_spatial_index(const Entities& entities);

}  // namespace qm
