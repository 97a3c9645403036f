/*
 * Curves are judged by the edges that name them. Both entry points build a map from curve to
 * ascending edge list and pass it to the same member check, so they differ only in how they
 * gather. The full check reads every edge, in parallel when there are several runs; the
 * incremental one starts from changed curves and edges and recovers the remaining members from the
 * earlier copy. References to missing curves are reported before any fault within a curve.
 */
#include "model/topology/curve_check.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "model/core/id_lists.h"
#include "model/core/store_runs.h"
#include "model/topology/curve_chain.h"
#include "model/topology/invalid_record.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// Inches. Twice what the upkeep of curves allows, so that rounding never fails a curve that it has kept.
constexpr double kArcTolerance = 0.004;

/// For the lengths of an arc's axes, the cosine between them, and its sweep in radians.
constexpr double kArcParameterTolerance = 1e-6;

/// For each curve to be checked, the edges that name it, ascending.
using CurveMembers = std::map<CurveId, std::vector<EdgeId>>;

// A NaN in an axis or the sweep fails too, since every comparison with it is false. The slack on
// the sweep lets a full circle pass despite rounding.
bool has_sound_parameters(const ArcData& arc) {
  return is_finite(arc.center) && std::abs(length(arc.normal) - 1) < kArcParameterTolerance &&
         std::abs(length(arc.xaxis) - 1) < kArcParameterTolerance &&
         std::abs(dot(arc.normal, arc.xaxis)) < kArcParameterTolerance && std::isfinite(arc.radius) && arc.radius > 0 &&
         arc.sweep() > 0 && arc.sweep() <= kTau + kArcParameterTolerance;
}

ModelResult<> check_curve(const Entities& entities, CurveId id, const Curve& curve, std::span<const EdgeId> edges) {
  if (id.value > entities.next_id) return invalid_record("{} above id counter", id);
  // Tested apart from the chain, which would refuse an empty list as well but with a less exact
  // message.
  if (edges.empty()) return invalid_record("{} has no edges", id);
  const std::optional<EdgeChain> chain = order_curve_chain(entities, edges);
  if (!chain) return invalid_record("{} is not one simple chain", id);
  if (curve.segments == 0) return invalid_record("{} has zero segments", id);
  const ArcData* arc = curve.arc();
  if (!arc) return {};
  if (!has_sound_parameters(*arc)) return invalid_record("{} has bad arc parameters", id);
  for (const VertexId vertex : chain->vertices) {
    const std::optional<Vec3> position = vertex_position(entities, vertex);
    if (!position || !arc_circle_holds(*arc, *position, kArcTolerance)) {
      return invalid_record("{}: {} is off the arc", id, vertex);
    }
  }
  return {};
}

ModelResult<> check_members(const Entities& entities, const CurveMembers& members) {
  std::map<EdgeId, CurveId> strays;
  for (const auto& [id, edges] : members) {
    // Keyed by edge, so the lowest offending edge is reported rather than the lowest curve: if
    // edge 9 names missing curve 3 and edge 4 names missing curve 8, edge 4 is named. This needs
    // each list to be ascending.
    if (!edges.empty() && !entities.curves.contains(id)) strays.emplace(edges.front(), id);
  }
  if (!strays.empty())
    return invalid_record("{} names missing curve {}", strays.begin()->first, strays.begin()->second);
  for (const auto& [id, edges] : members) {
    if (const Curve* curve = entities.curves.get(id)) QM_TRY(check_curve(entities, id, *curve, edges));
  }
  return {};
}

std::optional<CurveId> curve_named_by(const Entities& entities, EdgeId id) {
  const Edge* edge = entities.edges.get(id);
  return edge ? edge->curve : std::nullopt;
}

/// All edges of a curve in a sound container, found from one of `near` if that is possible.
std::vector<EdgeId> whole_curve(const Entities& valid, CurveId curve, std::span<const EdgeId> near) {
  if (!valid.curves.contains(curve)) return {};
  for (const EdgeId& seed : near) {
    // Some of these edges may have joined the curve only since, so a seed must have named it in
    // the earlier copy. One is enough, because a sound curve is connected.
    if (curve_named_by(valid, seed) == curve) return connected_curve_edges(valid, curve, {&seed, 1});
  }
  return edges_of_curve(valid, curve);
}

}  // namespace

ModelResult<> check_curves(const Entities& entities) {
  CurveMembers members;
  // Gives a curve that no edge names an empty list, so that it is still checked and fails.
  for (const auto& [id, curve] : entities.curves) members[id];
  // The edges are looked through side by side, and what each run finds is taken in id order.
  constexpr std::size_t kRunLength = 8192;
  const StoreRuns runs(entities.edges, entities.next_id, kRunLength);
  if (runs.size() == 1) {
    for (const auto& [id, edge] : entities.edges) {
      if (edge.curve) members[*edge.curve].push_back(id);
    }
    return check_members(entities, members);
  }
  std::vector<std::vector<std::pair<CurveId, EdgeId>>> named(runs.size());
  // Each run writes only to its own list, so no lock is needed; merging the lists in run order
  // keeps the edges ascending.
  parallel_for(runs.size(), [&](std::size_t run) {
    for (const auto& [id, edge] : runs.records(run)) {
      if (edge.curve) named[run].emplace_back(*edge.curve, id);
    }
  });
  for (const auto& run : named) {
    for (const auto& [curve, edge] : run) members[curve].push_back(edge);
  }
  return check_members(entities, members);
}

ModelResult<> check_curves(const Entities& entities, const Entities& earlier_valid, std::span<const EdgeId> changed) {
  CurveMembers members;
  for (const CurveId id : entities.curves.changed_ids(earlier_valid.curves)) members[id];
  for (const EdgeId edge : changed) {
    // An edge that goes from curve 4 to curve 7 can break either, so both are checked.
    if (const auto before = curve_named_by(earlier_valid, edge)) members[*before].push_back(edge);
    if (const auto now = curve_named_by(entities, edge)) members[*now].push_back(edge);
  }
  for (auto& [id, edges] : members) {
    append_ids(edges, whole_curve(earlier_valid, id, edges));
    // Drops earlier members that are gone or now name another curve.
    std::erase_if(edges, [&, curve = id](EdgeId edge) { return curve_named_by(entities, edge) != curve; });
    // A changed edge that was already a member is listed twice by now, and would count double at
    // its vertices when the chain is ordered.
    edges = sorted_unique(std::move(edges));
  }
  return check_members(entities, members);
}

}  // namespace qm
