#pragma once

#include <optional>
#include <span>
#include <vector>

#include "model/core/entities.h"

namespace qm {

/// Edges in the order in which they follow each other. Edge i joins the vertices i and i + 1; a closed chain does not
/// repeat its first vertex.
struct EdgeChain {
  std::vector<VertexId> vertices;
  std::vector<EdgeId> edges;
  bool closed = false;
};

/// Orders distinct edges into one chain, from the lower of its ends or, when closed, from its lowest vertex along the
/// lower of its edges. None when they branch, fall apart or do not all exist.
std::optional<EdgeChain> order_curve_chain(const Entities& entities, std::span<const EdgeId> edges);

/// The edges naming `curve` that can be reached from the seeds over such edges, ascending. Existing seeds are part of
/// the answer whatever they name.
std::vector<EdgeId> connected_curve_edges(const Entities& entities, CurveId curve, std::span<const EdgeId> seeds);

/// Every edge that names `curve`, ascending. Walks all edges of the container.
std::vector<EdgeId> edges_of_curve(const Entities& entities, CurveId curve);

}  // namespace qm
