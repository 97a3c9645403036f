#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "geom/mat.h"
#include "model/core/entities.h"
#include "model/topology/curve_chain.h"

// Curves: chains of edges that count as one line. Only the edges know which curve they are on.

namespace qm {

/// The chain of a curve's edges.
struct CurveChain : EdgeChain {
  CurveId curve;
};

/// The curve that `edge` is on; an arc runs from its start angle to its end angle. None for a plain or missing edge.
std::optional<CurveChain> curve_of_edge(const Entities& entities, EdgeId edge);

/// What picking `edge` picks: its whole curve in order, or the edge alone. Empty when there is no such edge.
std::vector<EdgeId> curve_edges_of_edge(const Entities& entities, EdgeId edge);

/// Makes a curve of those of `edges` that are on none yet, inside the caller's edit. Separate chains become separate
/// curves and the longest is returned; none is made of edges that branch.
ModelResult<std::optional<CurveId>> add_curve(Entities& entities, std::span<const EdgeId> edges, const CurveKind& kind,
                                              std::uint32_t segments);

/// `add_curve` as an edit of its own.
ModelResult<std::optional<CurveId>> weld_curve(Entities& entities, std::span<const EdgeId> edges, const CurveKind& kind,
                                               std::uint32_t segments);

/// Turns the curve that `edge` is on into plain edges, and returns them in ascending order.
ModelResult<std::vector<EdgeId>> unweld_curve(Entities& entities, EdgeId edge);

/// `arc` with unit axes at right angles and a sweep of at most one turn; fails when it describes no arc.
ModelResult<ArcData> normalized_arc(const ArcData& arc);

/// The refusal of a plain or missing edge by an operation on curves.
ModelError not_on_a_curve();

/// `kind` carried through `transform`; an arc that would not stay circular becomes a polyline.
CurveKind transform_curve_kind(const CurveKind& kind, const Mat4& transform);

/// Carries along the arcs all of whose vertices are among those that `transform` has `moved`.
void transform_moved_arcs(Entities& entities, const std::set<VertexId>& moved, const Mat4& transform);

/// After `source_edges` were copied through `transform` into `target` as plain edges, puts the copies on curves like
/// those of their originals. The copies are found by position. `source` must be another container than `target`.
void copy_curves(Entities& target, const Entities& source, std::span<const EdgeId> source_edges, const Mat4& transform);

/// The same for a set of edges.
void copy_curves_of_set(Entities& target, const Entities& source, const std::set<EdgeId>& source_edges,
                        const Mat4& transform);

}  // namespace qm
