#pragma once

#include <map>
#include <set>

#include "model/core/entities.h"

namespace qm {

/// For each vertex that was merged into another, the one that lives on.
using VertexRemap = std::map<VertexId, VertexId>;

/// The vertex that `vertex` was merged into, or itself.
VertexId surviving_vertex(const VertexRemap& remap, VertexId vertex);

/// Merges each of the `moved` vertices that has landed on an unmoved one into it, inside the caller's edit. Edges that
/// collapse or double another go, and so do holes and faces that collapse. The other faces around keep their ids and
/// their old planes: the caller has yet to test them, like any face around a move. One may use an edge twice.
VertexRemap weld_moved_vertices(Entities& entities, const std::set<VertexId>& moved);

}  // namespace qm
