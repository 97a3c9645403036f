#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "model/core/entities.h"

namespace qm {

/// Joins two rings of vertices across the side from `a[side]` to the next vertex, which `b` must run the other way.
/// None when it does not, or when the rings share a further vertex.
std::optional<std::vector<VertexId>> splice_loops(std::span<const VertexId> a, std::size_t side,
                                                  std::span<const VertexId> b);

/// Joins neighbouring triangles into rings for as long as these stay flat and pass no vertex twice.
std::vector<std::vector<VertexId>> join_flat_pieces(const Entities& entities,
                                                    std::span<const std::array<VertexId, 3>> triangles);

}  // namespace qm
