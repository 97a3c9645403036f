/*
 * Repairs curve records after their edges have changed. The curve id on each edge is taken as the
 * truth: the edges of a curve are gathered into connected pieces, each piece is ordered into a
 * chain, and the record is written again to fit it. For arcs the fit is geometric: the points must
 * lie on the old circle, and their signed turn about its axis gives the new angles.
 */
#include "model/edit/curve_upkeep.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "geom/arc.h"
#include "model/core/tolerances.h"
#include "model/topology/curve_chain.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

using Edges = std::vector<EdgeId>;

/// The angle that a chain through `points` turns about the arc's axis; none unless every step goes the same way round.
std::optional<double> steady_turn(const ArcData& arc, std::span<const Vec3> points, bool closed) {
  // Points at 0, 30 and 60 degrees give 60. Points at 0, 30 and 20 give none, as the steps 30 and
  // -10 have opposite signs. A closed chain adds the step from the last point to the first.
  // `points` must not be empty, or the unsigned count of an open chain would wrap.
  double total = 0;
  for (std::size_t i = 0; i < points.size() - (closed ? 0 : 1); ++i) {
    const double step =
        signed_angle_about_axis(points[i] - arc.center, points[(i + 1) % points.size()] - arc.center, arc.normal);
    if (step == 0 || step * total < 0) return std::nullopt;
    total += step;
  }
  return total;
}

/// Whether a single edge joins the two ends of `arc`. Its turn would tell the shorter way round, which may be the
/// other.
bool is_chord_of(const ArcData& arc, std::span<const Vec3> points) {
  const auto joins_ends = [&](const Vec3& start, const Vec3& end) {
    return distance(start, arc.point_at(arc.start_angle)) <= kLooseTolerance &&
           distance(end, arc.point_at(arc.end_angle)) <= kLooseTolerance;
  };
  return points.size() == 2 && (joins_ends(points[0], points[1]) || joins_ends(points[1], points[0]));
}

/// For each curve, edges from which all of it can be reached.
std::map<CurveId, Edges> seeds_by_curve(const Entities& entities, const std::set<CurveId>& curves,
                                        const std::set<EdgeId>& seeds) {
  std::map<CurveId, Edges> found;
  for (const EdgeId id : seeds) {
    const Edge* edge = entities.edges.get(id);
    if (edge && edge->curve) found[*edge->curve].push_back(id);
  }

  // Curves without a surviving seed are looked up in one pass over all edges. A curve with even
  // one seed is not, so the seeds must reach every piece into which it may have broken.
  std::set<CurveId> unseeded;
  for (const CurveId curve : curves) {
    if (!found.contains(curve) && entities.curves.contains(curve)) unseeded.insert(curve);
  }
  if (unseeded.empty()) return found;
  for (const auto& [id, edge] : entities.edges) {
    if (edge.curve && unseeded.contains(*edge.curve)) found[*edge.curve].push_back(id);
  }
  return found;
}

/// The connected pieces of a curve: the largest first, and of equal ones that with the oldest edge.
std::vector<Edges> curve_pieces(const Entities& entities, CurveId curve, const Edges& seeds) {
  std::vector<Edges> pieces;
  std::set<EdgeId> reached;
  for (const EdgeId seed : seeds) {
    if (reached.contains(seed)) continue;
    pieces.push_back(connected_curve_edges(entities, curve, {&seed, 1}));
    reached.insert(pieces.back().begin(), pieces.back().end());
  }
  // The order decides which piece keeps the old id, as `keep_up` gives it to the first one that it
  // can use.
  std::ranges::sort(pieces, [](const Edges& a, const Edges& b) {
    return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
  });
  return pieces;
}

/// The record for one piece of the curve that `old` described.
Curve refit_curve(const Entities& entities, const Curve& old, const EdgeChain& chain, std::size_t piece_count) {
  const auto edge_count = static_cast<std::uint32_t>(chain.edges.size());
  const std::optional<ArcData> arc =
      old.arc() ? refit_arc(*old.arc(), vertex_positions(entities, chain.vertices), chain.closed) : std::nullopt;
  if (!arc) return {Polyline{}, edge_count};
  // An unchanged arc keeps its nominal count: if a line splits one edge of a 12-segment arc, there
  // are 13 edges but still 12 segments. An arc cut down to 5 edges gets 5.
  return {*arc, piece_count == 1 && *arc == *old.arc() ? std::max(old.segments, 1u) : edge_count};
}

// Pieces of 6, 4 and 1 edges give the old id to the 6, a new id to the 4, and leave the single
// edge plain. If the 6 branch, they become plain and the 4 take the old id.
void keep_up(Entities& entities, CurveId curve, const Edges& seeds) {
  const std::vector<Edges> pieces = curve_pieces(entities, curve, seeds);
  const Curve* record = entities.curves.get(curve);
  // A copy, because the first insert below replaces the record while later pieces must still be
  // fitted to the old one.
  const std::optional<Curve> old = record ? std::optional(*record) : std::nullopt;

  bool kept = false;
  for (const Edges& piece : pieces) {
    const std::optional<EdgeChain> chain = order_curve_chain(entities, piece);
    // A lone edge is dropped only when the curve has broken; a curve that is one edge in all stays
    // a curve.
    const bool stray_edge = pieces.size() > 1 && piece.size() == 1;
    if (!old || !chain || stray_edge) {
      set_edges_curve(entities, piece, std::nullopt);
      continue;
    }
    const CurveId id = kept ? entities.take_id<CurveId>() : curve;
    const Curve refitted = refit_curve(entities, *old, *chain, pieces.size());
    if (kept || refitted != *old) entities.curves.insert(id, refitted);
    set_edges_curve(entities, piece, id);
    kept = true;
  }
  // Also reached with no pieces at all, when the curve has lost its last edge.
  if (!kept) entities.curves.remove(curve);
}

}  // namespace

void curve_upkeep(Entities& entities, const std::set<CurveId>& curves, const std::set<EdgeId>& seeds) {
  std::map<CurveId, Edges> seeds_of = seeds_by_curve(entities, curves, seeds);
  // The lookup adds an empty list for a curve that has no edges left, which makes `keep_up` remove
  // its record.
  for (const CurveId curve : curves) keep_up(entities, curve, seeds_of[curve]);
}

void set_edges_curve(Entities& entities, std::span<const EdgeId> edges, std::optional<CurveId> curve) {
  for (const EdgeId edge : edges) {
    if (entities.edges.at(edge).curve != curve) entities.edges.at_mut(edge).curve = curve;
  }
}

std::optional<ArcData> refit_arc(const ArcData& arc, std::span<const Vec3> points, bool closed) {
  const auto on_circle = [&](const Vec3& point) { return arc_circle_holds(arc, point, kLooseTolerance); };
  if (points.size() < 2 || !std::ranges::all_of(points, on_circle)) return std::nullopt;
  // A 270 degree arc drawn as one edge would otherwise be measured as 90 degrees the other way
  // round.
  if (!closed && !arc.is_full_circle() && is_chord_of(arc, points)) return arc;
  const std::optional<double> turn = steady_turn(arc, points, closed);
  if (!turn) return std::nullopt;

  const double sweep = std::abs(*turn);
  // In radians: a shift of d along a circle of radius r turns by d / r. The constant keeps the
  // slack above rounding error when the radius is large.
  const double slack = 4 * kLooseTolerance / arc.radius + 1e-6;
  ArcData fitted = arc;
  if (closed) {
    // A closed chain must go round exactly once; one that goes round twice turns by 2 * kTau and
    // is refused.
    if (std::abs(sweep - kTau) > slack) return std::nullopt;
    fitted.start_angle = 0;
    fitted.end_angle = kTau;
    return arc.is_full_circle() ? arc : fitted;
  }

  // An open chain that covers nearly the whole circle is not described as an arc.
  if (sweep >= kTau - slack) return std::nullopt;
  // An arc's angles grow from start to end, so a chain that turns backwards starts at its last
  // point.
  const double start = arc_point_angle(arc, *turn > 0 ? points.front() : points.back());
  // Brings the new start to the turn nearest the old one: with an old start of 370 degrees and a
  // measured 5, one whole turn is added to give 365.
  const double whole_turns = std::round((arc.start_angle - start) / kTau);
  fitted.start_angle = std::isfinite(whole_turns) ? start + kTau * whole_turns : start;
  fitted.end_angle = fitted.start_angle + sweep;
  const bool ends_moved =
      std::abs(fitted.start_angle - arc.start_angle) > slack || std::abs(fitted.end_angle - arc.end_angle) > slack;
  // Within the slack the old arc is returned unchanged, so rounding does not build up over
  // repeated upkeep and `refit_curve` sees an equal arc.
  return ends_moved ? fitted : arc;
}

}  // namespace qm
