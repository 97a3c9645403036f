#include "model/solids/bent_polygons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "geom/box_tree.h"
#include "geom/polygon.h"
#include "geom/segment.h"
#include "model/core/tolerances.h"
#include "model/solids/edge_walks.h"

namespace qm {
namespace {

/// Inches. How far from a corner that the weld moved off its polygon's plane the polygon is parted, where its sides
/// there allow it. The triangle left at the corner leans by the move over this alone, and moves the volume by the move
/// times its area.
constexpr double kPartingReach = 0.02;

/// Inches. The farthest the parting is moved out where nearer the triangle would be too small.
constexpr double kMaxPartingReach = 0.32;

/// The sine of the least turn to the right at a corner that is cut off by two triangles.
constexpr double kMinTurnSine = 0.05;

/// Square inches. The least area of the triangle cut off at a bent corner, well clear of the least a face may have.
constexpr double kMinPartedArea = 4 * kMinFaceArea;

/// The parting of the polygons of one rebuild, which it changes in place.
class BentPolygons {
 public:
  BentPolygons(std::vector<Vec3>& points, std::vector<IndexedPolygon>& polygons, const TakenIn& taken_in,
               std::vector<SolidEdge>& partings, std::deque<FacePolygon>& ears)
      : points_(points), polygons_(polygons), taken_in_(taken_in), partings_(partings), ears_(ears) {}

  /// Where a side of the other solid lies along a face within the tolerance, a hair off its plane, the cut along it
  /// parts the face into two pieces, each bent at both ends of the cut. Where the result keeps both and nothing else
  /// lies along the cut, the merge of coplanar faces joins them again afterwards, and the ends of the cut then lie on
  /// the face's sides, running on nearly straight along them, and the whole face leans on them. So the two go together
  /// here, where both ends then run on straight, before such points are cut off flat and before bent corners are
  /// parted: a corner of the cut is parted only where the pieces stay apart.
  void join_pieces_along_bent_cuts() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cuts;
    for (const IndexedPolygon& polygon : polygons_) {
      const IndexLoop& loop = polygon.outer;
      if (!polygon.inner.empty() || loop.size() < 3) continue;
      for (std::size_t i = 0; i < loop.size(); ++i) {
        const std::uint32_t next = loop[(i + 1) % loop.size()];
        if (bent_at(polygon, loop[i]) && bent_at(polygon, next)) cuts.emplace_back(loop[i], next);
      }
    }
    if (cuts.empty()) return;
    const SidesAlong along = sides_along();
    // A piece no wider across the cut than a parting reaches is a strip that a parting made along it, to lean alone.
    const auto parted_strip = [&](const IndexLoop& loop, std::uint32_t a, std::uint32_t b) {
      return std::ranges::all_of(loop, [&](std::uint32_t key) {
        return point_line_distance(points_[key], points_[a], points_[b] - points_[a]) <= kMaxPartingReach;
      });
    };
    // The loop from `from` on, up to and with `to`; empty where the loop does not run from one to the other once.
    const auto run = [](const IndexLoop& loop, std::uint32_t from, std::uint32_t to) {
      IndexLoop part;
      const auto start = std::ranges::find(loop, from);
      if (start == loop.end() || std::ranges::count(loop, from) != 1 || std::ranges::count(loop, to) != 1) return part;
      const std::size_t n = loop.size();
      for (std::size_t k = 0, i = static_cast<std::size_t>(start - loop.begin()); k < n; ++k) {
        part.push_back(loop[(i + k) % n]);
        if (part.back() == to) return part;
      }
      return IndexLoop{};
    };
    for (const auto& [a, b] : cuts) {
      const auto [first, last] = along.equal_range(std::minmax(a, b));
      if (std::distance(first, last) != 2) continue;
      const std::size_t p = first->second;
      const std::size_t q = std::next(first)->second;
      if (p == q) continue;
      IndexedPolygon& one = polygons_[p];
      IndexedPolygon& other = polygons_[q];
      // Pieces of one face have its plane to the bit; faces of a solid that only lie nearly alike stay apart.
      if (!other.inner.empty() || one.outer.size() < 3 || other.outer.size() < 3 ||
          one.source->plane != other.source->plane || one.source->attrs != other.source->attrs) {
        continue;
      }
      if (parted_strip(one.outer, a, b) || parted_strip(other.outer, a, b)) continue;
      // The one walks the cut from `a` to `b`, the other back; the joined loop runs round the one from `b` to `a` and
      // on round the other.
      const bool forward = run(one.outer, a, b).size() == 2;
      const std::uint32_t from = forward ? a : b;
      const std::uint32_t to = forward ? b : a;
      IndexLoop joined = run(one.outer, to, from);
      const IndexLoop rest = run(other.outer, from, to);
      if (joined.size() != one.outer.size() || rest.size() != other.outer.size() || rest.size() < 3) continue;
      joined.insert(joined.end(), rest.begin() + 1, rest.end() - 1);
      IndexLoop sorted = joined;
      std::ranges::sort(sorted);
      if (std::ranges::adjacent_find(sorted) != sorted.end()) continue;
      const IndexedPolygon trial{one.source, joined, {}, {}};
      const auto at = [&](std::uint32_t key) {
        return static_cast<std::size_t>(std::ranges::find(joined, key) - joined.begin());
      };
      if (!straight_bend(trial, at(a)) || !straight_bend(trial, at(b))) continue;
      // Where the cut put each point, as the piece that has it had it.
      std::vector<Vec3> joined_was;
      for (const std::uint32_t key : joined) {
        const IndexedPolygon& has_it = std::ranges::count(one.outer, key) ? one : other;
        joined_was.push_back(
            has_it.outer_was[static_cast<std::size_t>(std::ranges::find(has_it.outer, key) - has_it.outer.begin())]);
      }
      one.outer = std::move(joined);
      one.outer_was = std::move(joined_was);
      other.outer.clear();
      other.outer_was.clear();
    }
  }

  /// Where the weld moved a corner of a polygon off its plane, the cut put one a hair off it, or a side took in a point
  /// off it, the polygon has no one volume, and the volume moves by the move times its whole area. So a small triangle
  /// is cut off at that corner, through points on its two sides measured from where the corner was: the rest of the
  /// polygon keeps its plane, and only the triangle leans. The points go into the sides of the polygons along those
  /// sides as well, which they keep flat only where the corner was on the side they share; along a side where they
  /// would not, or that is too short, the triangle reaches to the next corner.
  void part_bent_corners() {
    if (std::ranges::none_of(polygons_, [&](const IndexedPolygon& polygon) { return is_bent(polygon); })) return;
    // Found when the first corner is weighed, before any polygon is parted.
    std::optional<Surroundings> found_around;
    const auto around = [&]() -> const Surroundings& {
      if (!found_around) found_around = surroundings();
      return *found_around;
    };
    // The points that part a side, by the side's ends, with where they lie along it from the lesser end.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::pair<double, std::uint32_t>>> side_points;
    // The point that parts a side near a corner, by the corner and the other end, for all polygons parted there; none
    // where the first of them found that the side takes no point, and the others then reach to the other end too.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::optional<std::uint32_t>> parted_from;
    std::vector<std::vector<IndexedPolygon>> corners(polygons_.size());
    for (std::size_t p = 0; p < polygons_.size(); ++p) {
      IndexedPolygon& polygon = polygons_[p];
      const Plane& plane = polygon.source->plane;
      const std::size_t n = polygon.outer.size();
      const auto bent = [&](std::size_t i) { return bent_at(polygon, polygon.outer[i]); };
      if (n <= 3 || !is_bent(polygon)) continue;
      // Whether just one other polygon runs along the side from corner `j` to `k`: where more meet there, the solid
      // touches itself along it.
      const auto two_along = [&](std::size_t j, std::size_t k) {
        return around().along_side.count(std::minmax(polygon.outer[j], polygon.outer[k])) == 2;
      };
      // Whether a point on the side from corner `i` to `j` keeps the other polygons along it flat: each holds the point
      // and the corner in its plane, and so is not parted there itself.
      const auto flat_beside = [&](std::size_t i, std::size_t j, const Vec3& point) {
        const auto [first, last] = around().along_side.equal_range(std::minmax(polygon.outer[i], polygon.outer[j]));
        return std::all_of(first, last, [&](const auto& entry) {
          const Plane& other = polygons_[entry.second].source->plane;
          return entry.second == p || (std::abs(other.signed_distance(point)) <= kMostFaceBend &&
                                       std::abs(other.signed_distance(points_[polygon.outer[i]])) <= kMostFaceBend);
        });
      };
      // Whether every other polygon with a side that ends at the point holds it in its plane, or is a piece of the same
      // face, which the point bends alike and which is parted there as this one is.
      const auto flat_beside_corner = [&](std::uint32_t key) {
        const Surroundings& near = around();
        const Vec3& point = points_[key];
        return std::ranges::all_of(near.side_boxes.find_overlapping({point, point}), [&](std::uint32_t k) {
          const std::pair<std::uint32_t, std::uint32_t>& side = near.sides[k];
          const auto [first, last] = near.along_side.equal_range(side);
          return (side.first != key && side.second != key) || std::all_of(first, last, [&](const auto& entry) {
                   const Plane& other = polygons_[entry.second].source->plane;
                   return entry.second == p || other == plane ||
                          std::abs(other.signed_distance(point)) <= kMostFaceBend;
                 });
        });
      };
      // The point that parts the side from the corner `tip` to corner `j` where a polygon along it was parted there
      // already, or none where the first of them found that the side takes no point.
      const auto placed_from = [&](std::uint32_t tip, std::size_t j) -> std::optional<std::optional<Vec3>> {
        const auto found = parted_from.find({tip, polygon.outer[j]});
        if (found == parted_from.end()) return std::nullopt;
        return found->second ? std::optional{points_[*found->second]} : std::optional<Vec3>{};
      };
      // A point of the cut stands clear of every point and side there was but the side it lies on, or the junctions
      // that would have put it into the sides near it are missing.
      const auto clear_but_of = [&](const Vec3& point, std::pair<std::uint32_t, std::uint32_t> own) {
        const Aabb reach = Aabb{point, point}.grown(kLooseTolerance);
        const Surroundings& near = around();
        return near.points.find_overlapping(reach).empty() &&
               std::ranges::all_of(near.side_boxes.find_overlapping(reach), [&](std::uint32_t k) {
                 const auto& [a, b] = near.sides[k];
                 return near.sides[k] == own || point_segment_distance(point, points_[a], points_[b]) > kLooseTolerance;
               });
      };
      // A corner that the cut itself put a hair off the plane, where faces of the other solid meet, is parted as though
      // the weld had moved it there from its foot on the plane, where it turns left and the other polygons there hold
      // it in their planes or are pieces of the same face: only what takes the corner leans then. Where an edge of the
      // other solid runs along the face through its plane, the cut along it parts the face into two pieces that both
      // lean on its ends, and where faces of the other solid meet them along it too, nothing joins the two again.
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t tip = polygon.outer[i];
        const double was_off = std::abs(plane.signed_distance(polygon.outer_was[i]));
        if (was_off > kMostFaceBend && was_off <= kTolerance && polygon.outer_was[i] == points_[tip]) {
          const Vec3 to_before = points_[polygon.outer[(i + n - 1) % n]] - points_[tip];
          const Vec3 to_after = points_[polygon.outer[(i + 1) % n]] - points_[tip];
          if (dot(cross(-to_before, to_after), plane.normal) > kMinTurnSine * length(to_before) * length(to_after) &&
              flat_beside_corner(tip)) {
            polygon.outer_was[i] = plane.project(polygon.outer_was[i]);
          }
        }
      }
      // Where both ends of one side are bent and the corners beside them are not, a strip along that side takes the
      // bend, through a point on each side beside it measured from where its corner was, as a corner is cut off: the
      // rest of the polygon keeps its plane.
      const auto side_strip = [&]() -> std::optional<SideStrip> {
        for (std::size_t s = 0; s < n; ++s) {
          const std::size_t t = (s + 1) % n;
          const std::size_t b = (s + n - 1) % n;
          const std::size_t a = (t + 1) % n;
          const std::uint32_t first = polygon.outer[s];
          const std::uint32_t second = polygon.outer[t];
          const auto on_plane = [&](std::size_t k) {
            return std::abs(plane.signed_distance(polygon.outer_was[k])) <= kMostFaceBend;
          };
          // The sides beside take the strip's points, and no more than two polygons may meet along one. Along the
          // bent side itself more may meet: the strip keeps that side as it was.
          if (!bent(s) || !bent(t) || bent(b) || bent(a) || !on_plane(s) || !on_plane(t) ||
              std::ranges::count(polygon.outer, first) != 1 || std::ranges::count(polygon.outer, second) != 1 ||
              !two_along(b, s) || !two_along(t, a)) {
            continue;
          }
          const auto point_at = [&](std::size_t k, std::size_t j, double reach) -> std::optional<Vec3> {
            const std::uint32_t tip = polygon.outer[k];
            if (const auto decided = placed_from(tip, j)) return *decided;
            const Vec3& was = polygon.outer_was[k];
            const Vec3& next = points_[polygon.outer[j]];
            const double room = distance(was, next);
            if (!(reach >= 3 * kTolerance && reach <= room / 3)) return std::nullopt;
            const Vec3 point = was + (next - was) * (reach / room);
            return clear_but_of(point, std::minmax(tip, polygon.outer[j])) && flat_beside(k, j, point)
                       ? std::optional{point}
                       : std::nullopt;
          };
          for (double reach = kPartingReach; reach <= kMaxPartingReach; reach *= 2) {
            const std::optional<Vec3> from = point_at(s, b, reach);
            const std::optional<Vec3> to = point_at(t, a, reach);
            if (!from || !to) continue;
            const FacePolygon piece{.outer = {*from, points_[first], points_[second], *to}, .plane = plane};
            const bool holds_no_corner = std::ranges::none_of(polygon.outer, [&](std::uint32_t key) {
              return key != first && key != second && key != polygon.outer[b] && key != polygon.outer[a] &&
                     piece.locate(points_[key], 0) != PointInPolygon::Outside;
            });
            if (piece.area() > kMinPartedArea && distance(*from, *to) > 2 * kTolerance && holds_no_corner) {
              return SideStrip{s, *from, *to};
            }
          }
        }
        return std::nullopt;
      };
      const std::optional<SideStrip> strip = side_strip();
      std::uint32_t strip_from = 0;
      std::uint32_t strip_to = 0;
      IndexLoop outer;
      std::vector<Vec3> outer_was;
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t before = (i + n - 1) % n;
        const std::size_t after = (i + 1) % n;
        const std::uint32_t tip = polygon.outer[i];
        if (strip && (i == strip->side || i == (strip->side + 1) % n)) {
          // The strip takes the corner; the rest of the polygon runs through the strip's point beside it instead.
          const bool first = i == strip->side;
          const std::uint32_t end = polygon.outer[first ? before : after];
          const auto known = parted_from.find({tip, end});
          std::uint32_t key;
          if (known != parted_from.end()) {
            key = *known->second;  // The strip was found only where the point there is one.
          } else {
            key = static_cast<std::uint32_t>(points_.size());
            const Vec3& point = first ? strip->from : strip->to;
            points_.push_back(point);
            const std::pair<std::uint32_t, std::uint32_t> side = std::minmax(tip, end);
            side_points[side].emplace_back(distance(points_[side.first], point), key);
            parted_from.emplace(std::pair{tip, end}, key);
          }
          outer.push_back(key);
          outer_was.push_back(points_[key]);
          (first ? strip_from : strip_to) = key;
          continue;
        }
        // Where more than two polygons meet along a side at the corner, a triangle tilted by the corner could upset the
        // turns that they take around it.
        const bool parts = bent(i) && !bent(before) && !bent(after) && two_along(i, before) && two_along(i, after) &&
                           std::ranges::count(polygon.outer, tip) == 1 &&
                           std::abs(plane.signed_distance(polygon.outer_was[i])) <= kMostFaceBend;
        const auto placed = [&](std::size_t j) { return placed_from(tip, j); };
        const auto stands_clear = [&](const Vec3& point) { return clear_but_of(point, {}); };
        const auto takes_point = [&](std::size_t j, const Vec3& point) {
          return clear_but_of(point, std::minmax(tip, polygon.outer[j])) && flat_beside(i, j, point);
        };
        // The foot of the corner on a side of the polygon's own outline lies a hair from the corner and the sides at
        // it, which the cut takes away here, and clear of all else; the two polygons along that side hold it in their
        // planes.
        const auto takes_within = [&](std::pair<std::uint32_t, std::uint32_t> side, const Vec3& point) {
          const std::pair<std::uint32_t, std::uint32_t> own = std::minmax(side.first, side.second);
          const Aabb reach = Aabb{point, point}.grown(kLooseTolerance);
          const Surroundings& near = around();
          const auto beside_tip = [&](std::uint32_t k) {
            const auto& [a, b] = near.sides[k];
            return near.sides[k] == own || a == tip || b == tip ||
                   point_segment_distance(point, points_[a], points_[b]) > kLooseTolerance;
          };
          const auto [first, last] = near.along_side.equal_range(own);
          return std::ranges::all_of(near.points.find_overlapping(reach),
                                     [&](std::uint32_t key) { return key == tip; }) &&
                 std::ranges::all_of(near.side_boxes.find_overlapping(reach), beside_tip) &&
                 std::distance(first, last) == 2 && std::all_of(first, last, [&](const auto& entry) {
                   return std::abs(polygons_[entry.second].source->plane.signed_distance(point)) <= kMostFaceBend;
                 });
        };
        const auto cut = parts ? corner_cut(polygon, i, takes_point, placed, stands_clear, takes_within) : std::nullopt;
        if (!cut) {
          outer.push_back(tip);
          outer_was.push_back(polygon.outer_was[i]);
          continue;
        }
        // The points of the cut, each with the side it lies on, if any: before, within the face, after.
        std::array<std::optional<std::uint32_t>, 3> keys;
        for (const std::size_t k : {0, 1, 2}) {
          const std::uint32_t end = polygon.outer[k == 0 ? before : after];
          const auto known = k == 1 ? parted_from.end() : parted_from.find({tip, end});
          if (known != parted_from.end()) {
            keys[k] = known->second;
          } else if (cut->points[k]) {
            keys[k] = static_cast<std::uint32_t>(points_.size());
            points_.push_back(*cut->points[k]);
            const auto ends = k != 1 ? std::optional{std::pair{tip, end}} : cut->within_on;
            if (ends) {
              const std::pair<std::uint32_t, std::uint32_t> side = std::minmax(ends->first, ends->second);
              side_points[side].emplace_back(distance(points_[side.first], *cut->points[k]), *keys[k]);
            }
          }
          if (k != 1 && known == parted_from.end()) parted_from.emplace(std::pair{tip, end}, keys[k]);
          if (!keys[k]) continue;
          outer.push_back(*keys[k]);
          outer_was.push_back(points_[*keys[k]]);
        }
        const std::uint32_t from = keys[0].value_or(polygon.outer[before]);
        const std::uint32_t to = keys[2].value_or(polygon.outer[after]);
        const auto part = [&](std::uint32_t a, std::uint32_t b) {
          corners[p].push_back({polygon.source, {a, tip, b}});
          partings_.push_back({.attrs = {.soft = true, .smooth = true}, .ends = {points_[a], points_[b]}});
        };
        if (keys[1]) {
          part(from, *keys[1]);
          part(*keys[1], to);
        } else {
          part(from, to);
        }
      }
      if (strip) {
        const std::uint32_t first = polygon.outer[strip->side];
        const std::uint32_t second = polygon.outer[(strip->side + 1) % n];
        corners[p].push_back({polygon.source, {strip_from, first, second, strip_to}});
        partings_.push_back(
            {.attrs = {.soft = true, .smooth = true}, .ends = {points_[strip_to], points_[strip_from]}});
      }
      polygon.outer = std::move(outer);
      polygon.outer_was = std::move(outer_was);
    }
    std::vector<IndexedPolygon> parted;
    for (std::size_t p = 0; p < polygons_.size(); ++p) {
      parted.push_back(std::move(polygons_[p]));
      for (IndexedPolygon& corner : corners[p]) parted.push_back(std::move(corner));
    }
    polygons_ = std::move(parted);
    for (auto& [side, points] : side_points) std::ranges::sort(points);
    // The polygons along a parted side take its points too.
    for (IndexedPolygon& polygon : polygons_) {
      for_each_loop(polygon, [&](IndexLoop& loop) {
        IndexLoop full;
        for (std::size_t i = 0; i < loop.size(); ++i) {
          full.push_back(loop[i]);
          const std::uint32_t next = loop[(i + 1) % loop.size()];
          const auto found = side_points.find(std::minmax(loop[i], next));
          if (found == side_points.end()) continue;
          const bool forward = loop[i] < next;
          const auto& points = found->second;
          if (forward) {
            for (const auto& [along, key] : points) full.push_back(key);
          } else {
            for (auto point = points.rbegin(); point != points.rend(); ++point) full.push_back(point->second);
          }
        }
        loop = std::move(full);
      });
    }
  }

  /// Points that a side took in run on nearly straight, yet they may lie off the polygon's plane by up to the
  /// tolerance, and the whole polygon then leans on them. The thin piece between those points and the line from their
  /// neighbour before to their neighbour after goes apart as a face of its own: the rest of the polygon keeps its
  /// plane, and the piece, which moves next to no volume, shares its other sides with the polygons beside it, or goes
  /// together with one that holds it in its plane. More than one point is taken apart so only where the side took them
  /// all in and the piece is flat: where a face of the other solid runs a hair inside a side of this one, the points
  /// where its sides pass through the face beyond that side go into it, and the strip between them lies in the plane
  /// of that face. Where more than two polygons meet along a side there, the solid touches itself along it, and the
  /// piece goes apart only where they take turns around the side, facing towards it and away, in the same order with
  /// the piece as with the polygon it leaves, and only where the side is longer than twice the tolerance. Where no
  /// other polygon runs along a side there, the side borders a crack, as where the points across it lie just past the
  /// tolerance of it, and the repair takes the thin faces at the crack away after the rebuild and caps what is left:
  /// the piece takes that side over as it stands, goes with the crack as thin as it is, and the rest of the polygon
  /// keeps its plane. That only where the points lie off the plane by more than half the tolerance: nearer, the bend
  /// moves next to no volume, and the crack is left to close as it would. Nothing is taken apart where the new side is
  /// a side of polygons already, nor where more than one polygon would lose the points between the same two
  /// neighbours, as those that lie on each other do, or the points would be left in none of them. Points that lie off
  /// the plane on both sides of it go apart in a flat piece for each run of them on one side.
  void cut_off_straight_bends() {
    struct Bend {
      std::size_t polygon;
      std::vector<std::uint32_t> tips;
      std::pair<std::uint32_t, std::uint32_t> beside;  ///< The neighbours before and after.
      std::vector<std::vector<BendPiece>> ways;
    };
    std::vector<Bend> bends;
    for (std::size_t p = 0; p < polygons_.size(); ++p) {
      // Where the cut put each point has served once bent corners are cut off, and the loops no longer follow it.
      polygons_[p].outer_was.clear();
      const IndexLoop& loop = polygons_[p].outer;
      const std::size_t n = loop.size();
      for (std::size_t i = 0; n > 3 && i < n; ++i) {
        if (auto bend = straight_bend(polygons_[p], i, true)) {
          bends.push_back({p, std::move(bend->tips), {loop[(i + n - 1) % n], bend->after}, std::move(bend->ways)});
        }
      }
    }
    if (bends.empty()) return;
    const SidesAlong along = sides_along();
    // The way from the side at `i` into its polygon, as the faces built from the polygons will have it.
    const auto leaving = [&](const IndexLoop& loop, std::size_t i, const Vec3& normal) {
      const std::size_t n = loop.size();
      return way_into_face(normal, points_[loop[i]], points_[loop[(i + 1) % n]], points_[loop[(i + n - 1) % n]],
                           points_[loop[(i + 2) % n]]);
    };
    // Whether the side has just one polygon along it besides this one; or, where more meet there and the solid
    // touches itself along the side already, whether they take turns around it facing towards it and away, and in
    // the same order with the piece in this one's place as with this one: the piece turns about the side past no
    // other polygon there. Along a crack, where this one alone walks the side, as `into_crack` allows.
    const auto met_beside = [&](std::size_t p, const IndexLoop& piece, const Plane& plane, std::uint32_t a,
                                std::uint32_t b, bool into_crack) {
      const auto [first, last] = along.equal_range(std::minmax(a, b));
      if (std::distance(first, last) == 1) return into_crack;
      if (std::distance(first, last) == 2) return first->second != p || std::next(first)->second != p;
      // Along a side no longer than twice the tolerance the ways that the polygons leave it by are told by corners
      // that the weld may have moved by as much as the side is long, and whether they take turns is not to be told.
      if (!(distance(points_[a], points_[b]) > 2 * kTolerance)) return false;
      std::vector<EdgeWalk> walks;
      for (auto at = first; at != last; ++at) {
        const std::size_t q = at->second;
        // A loop of two points makes no face, though it walks the side both ways.
        if (polygons_[q].outer.size() < 3) continue;
        const std::size_t walked = walks.size();
        for_each_loop(polygons_[q], [&](const IndexLoop& loop) {
          const std::size_t n = loop.size();
          for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t next = loop[(i + 1) % n];
            if ((loop[i] != a || next != b) && (loop[i] != b || next != a)) continue;
            walks.push_back({.face = q,
                             .normal = polygons_[q].source->plane.normal,
                             .reversed = loop[i] == b,
                             .leaving = leaving(loop, i, polygons_[q].source->plane.normal)});
          }
        });
        // A polygon that walks the side more than once folds onto itself there.
        if (walks.size() - walked != 1) return false;
      }
      const Segment side{points_[a], points_[b]};
      std::vector<EdgeWalk> with_piece = walks;
      for (EdgeWalk& walk : with_piece) {
        if (walk.face != p) continue;
        // The piece walks the side as this one does.
        const auto at = static_cast<std::size_t>(std::ranges::find(piece, walk.reversed ? b : a) - piece.begin());
        walk.normal = plane.normal;
        walk.leaving = leaving(piece, at, plane.normal);
      }
      if (!take_turns_around(side, walks) || !take_turns_around(side, with_piece)) return false;
      const auto start = std::ranges::find(with_piece, walks.front().face, &EdgeWalk::face);
      std::ranges::rotate(with_piece, start);
      return std::ranges::equal(walks, with_piece, {}, &EdgeWalk::face, &EdgeWalk::face);
    };
    using Between = std::vector<std::uint32_t>;
    const auto between = [](const Bend& bend) {
      const auto [a, b] = std::minmax(bend.beside.first, bend.beside.second);
      Between key = bend.tips;
      std::ranges::sort(key);
      key.push_back(a);
      key.push_back(b);
      return key;
    };
    std::map<Between, int> polygons_bent;
    for (const Bend& bend : bends) ++polygons_bent[between(bend)];
    for (const Bend& bend : bends) {
      const auto [before, after] = bend.beside;
      if (polygons_bent[between(bend)] != 1) continue;
      IndexedPolygon& polygon = polygons_[bend.polygon];
      const bool into_crack = std::ranges::any_of(bend.tips, [&](std::uint32_t tip) {
        return std::abs(polygon.source->plane.signed_distance(points_[tip])) > kTolerance / 2;
      });
      // The sides that the polygon had along the run meet the polygons beside them as before; the new ones are no
      // polygon's sides yet.
      IndexLoop run{before};
      run.insert(run.end(), bend.tips.begin(), bend.tips.end());
      run.push_back(after);
      const auto meets_beside = [&](const std::vector<BendPiece>& pieces) {
        for (const BendPiece& piece : pieces) {
          const std::size_t m = piece.corners.size();
          for (std::size_t k = 0; k < m; ++k) {
            const std::uint32_t a = piece.corners[k];
            const std::uint32_t b = piece.corners[(k + 1) % m];
            const auto at = std::ranges::find(run, a);
            const bool had = at + 1 < run.end() && *(at + 1) == b;
            if (had ? !met_beside(bend.polygon, piece.corners, piece.plane, a, b, into_crack)
                    : along.contains(std::minmax(a, b))) {
              return false;
            }
          }
        }
        return true;
      };
      // Of the two fans that part points off on both sides of the plane, the one from the neighbour before goes,
      // unless a sliver of it would turn past a polygon around a side where the solid touches itself.
      const auto way = std::ranges::find_if(bend.ways, meets_beside);
      if (way == bend.ways.end()) continue;
      for (const std::uint32_t tip : bend.tips) std::erase(polygon.outer, tip);
      const FaceAttrs attrs = polygon.source->attrs;
      for (const BendPiece& piece : *way) {
        FacePolygon ear{.attrs = attrs, .plane = piece.plane};
        for (const std::uint32_t key : piece.corners) ear.outer.push_back(points_[key]);
        polygons_.push_back({&ears_.emplace_back(std::move(ear)), piece.corners, {}, {}});
      }
    }
  }

 private:
  /// A flat piece that points which run on nearly straight make with their neighbours, and its plane.
  struct BendPiece {
    IndexLoop corners;
    Plane plane;
  };

  /// The points that run on nearly straight from a neighbour before them to one after them.
  struct StraightBend {
    std::vector<std::uint32_t> tips;
    std::uint32_t after;
    /// The ways of parting the points off in flat pieces with the two neighbours: one piece, where they lie off the
    /// plane on one side of it; where they cross it, a piece for each run of them on one side, fanned from the
    /// neighbour before or from the one after.
    std::vector<std::vector<BendPiece>> ways;
  };

  /// The corners from `i` on that lie off the polygon's plane, where the corner before them and the one after do not,
  /// they run on nearly straight and in order between those two, the piece they make with them is a face, and no other
  /// point of the polygon comes near it. Where there is more than one, one side took each in, those two being its ends
  /// or points that it took in too, and each piece is flat. Where they lie off the plane on both sides of it, one
  /// piece would cross over itself where the run crosses the plane, so they part, where `across` allows it, into a
  /// piece for each run on one side, fanned from the neighbour before or from the one after.
  std::optional<StraightBend> straight_bend(const IndexedPolygon& polygon, std::size_t i, bool across = false) const {
    const Plane& plane = polygon.source->plane;
    const IndexLoop& loop = polygon.outer;
    const std::size_t n = loop.size();
    const auto bent = [&](std::uint32_t key) { return bent_at(polygon, key); };
    const std::uint32_t before = loop[(i + n - 1) % n];
    if (!bent(loop[i]) || bent(before)) return std::nullopt;
    StraightBend bend;
    std::size_t end = i;
    for (; bend.tips.size() + 2 < n && bent(loop[end % n]); ++end) bend.tips.push_back(loop[end % n]);
    bend.after = loop[end % n];
    if (bent(bend.after)) return std::nullopt;
    const Vec3& from = points_[before];
    const Vec3& to = points_[bend.after];
    const bool one = bend.tips.size() == 1;
    if (!one && !took_in_run(bend.tips, before, bend.after)) return std::nullopt;
    // Where the run goes over to the other side of the plane: each run on one side starts there.
    std::vector<std::size_t> starts{0};
    double last_t = 0;
    for (std::size_t k = 0; k < bend.tips.size(); ++k) {
      const std::uint32_t tip = bend.tips[k];
      if (std::ranges::count(loop, tip) != 1) return std::nullopt;
      if (k > 0 && plane.signed_distance(points_[bend.tips[k - 1]]) * plane.signed_distance(points_[tip]) <= 0) {
        if (!across) return std::nullopt;
        starts.push_back(k);
      }
      // Each point lies beside the side between its neighbours in the run, as the side took it in.
      const Vec3 foot_of_tip = plane.project(points_[tip]);
      const Vec3 previous = k == 0 ? from : plane.project(points_[bend.tips[k - 1]]);
      const Vec3 next = k + 1 == bend.tips.size() ? to : plane.project(points_[bend.tips[k + 1]]);
      const double t = closest_point_on_segment(foot_of_tip, from, to).t;
      if (!(t > last_t && t < 1) || point_segment_distance(foot_of_tip, previous, next) > kTolerance) {
        return std::nullopt;
      }
      last_t = t;
    }
    // The pieces fanned from the neighbour before, each to the first point of the next run or to the neighbour
    // after; or from the neighbour after, each from the last point of the run before or from the neighbour before.
    const auto fan = [&](bool from_after) -> std::optional<std::vector<BendPiece>> {
      std::vector<BendPiece> pieces;
      for (std::size_t j = 0; j < starts.size(); ++j) {
        const std::size_t end_of_run = j + 1 < starts.size() ? starts[j + 1] : bend.tips.size();
        BendPiece& piece = pieces.emplace_back();
        piece.corners.push_back(!from_after || j == 0 ? before : bend.tips[starts[j] - 1]);
        piece.corners.insert(piece.corners.end(), bend.tips.begin() + static_cast<std::ptrdiff_t>(starts[j]),
                             bend.tips.begin() + static_cast<std::ptrdiff_t>(end_of_run));
        piece.corners.push_back(from_after || end_of_run == bend.tips.size() ? bend.after : bend.tips[end_of_run]);
        const std::vector<Vec3> corners = positions_of(points_, piece.corners);
        const auto flat = polygon_normal(corners);
        if (!flat || !(polygon_area(corners) > kMinFaceArea)) return std::nullopt;
        if (std::ranges::any_of(
                corners, [&](const Vec3& corner) { return std::abs(flat->signed_distance(corner)) > kMostFaceBend; })) {
          return std::nullopt;
        }
        piece.plane = *flat;
      }
      return pieces;
    };
    for (const bool from_after : {false, true}) {
      if (from_after && starts.size() == 1) break;
      if (auto pieces = fan(from_after)) bend.ways.push_back(std::move(*pieces));
    }
    if (bend.ways.empty()) return std::nullopt;
    bool clear = true;
    for_each_loop(polygon, [&](const IndexLoop& other) {
      for (const std::uint32_t key : other) {
        clear = clear && (key == before || key == bend.after || std::ranges::find(bend.tips, key) != bend.tips.end() ||
                          point_segment_distance(points_[key], from, to) > kTolerance);
      }
    });
    if (!clear) return std::nullopt;
    return bend;
  }

  /// Whether one side took in every point of `tips`, and `before` and `after` are its ends or were taken into it too:
  /// the run then lies along that side, between two of its corners or points that it took in.
  bool took_in_run(std::span<const std::uint32_t> tips, std::uint32_t before, std::uint32_t after) const {
    for (auto side = taken_in_.lower_bound({tips.front(), 0, 0}); side != taken_in_.end() && (*side)[0] == tips.front();
         ++side) {
      const std::uint32_t lesser = (*side)[1];
      const std::uint32_t greater = (*side)[2];
      const auto on_side = [&](std::uint32_t key) {
        return key == lesser || key == greater || taken_in_.contains({key, lesser, greater});
      };
      if (std::ranges::all_of(tips, on_side) && on_side(before) && on_side(after)) return true;
    }
    return false;
  }

  /// The polygons along each side, by its ends.
  using SidesAlong = std::multimap<std::pair<std::uint32_t, std::uint32_t>, std::size_t>;

  SidesAlong sides_along() const {
    SidesAlong along;
    for (std::size_t p = 0; p < polygons_.size(); ++p) {
      for_each_loop(polygons_[p], [&](const IndexLoop& loop) {
        for (std::size_t i = 0; i < loop.size(); ++i) {
          along.emplace(std::minmax(loop[i], loop[(i + 1) % loop.size()]), p);
        }
      });
    }
    return along;
  }

  /// The points and sides of the polygons, and the polygons along each side.
  struct Surroundings {
    BoxTree points;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sides;
    BoxTree side_boxes;
    SidesAlong along_side;
  };

  Surroundings surroundings() const {
    Surroundings near;
    std::vector<Aabb> boxes;
    for (const Vec3& point : points_) boxes.push_back({point, point});
    near.points = BoxTree(boxes);
    near.along_side = sides_along();
    boxes.clear();
    for (const auto& [side, polygon] : near.along_side) {
      near.sides.push_back(side);
      boxes.push_back(aabb_of(points_[side.first], points_[side.second]));
    }
    near.side_boxes = BoxTree(boxes);
    return near;
  }

  /// Whether the point `key` lies off the polygon's plane by more than a face may be bent.
  bool bent_at(const IndexedPolygon& polygon, std::uint32_t key) const {
    return std::abs(polygon.source->plane.signed_distance(points_[key])) > kMostFaceBend;
  }

  bool is_bent(const IndexedPolygon& polygon) const {
    return std::ranges::any_of(polygon.outer, [&](std::uint32_t key) { return bent_at(polygon, key); });
  }

  /// A strip that takes a bent side of a polygon: the side from the corner `side` to the next, and the points on the
  /// sides before and after it through which the strip is parted from the rest.
  struct SideStrip {
    std::size_t side;
    Vec3 from;
    Vec3 to;
  };

  /// The points through which the corner at `tip` of a polygon is cut off.
  struct CornerCut {
    /// On the side before the corner, within the polygon, and on the side after it. None on a side where the cut
    /// reaches to the next corner, and none within where one triangle cuts the corner off.
    std::array<std::optional<Vec3>, 3> points;
    /// The side of the polygon's own outline on which the point within lies, where the outline passes the corner so
    /// near that the two triangles meet on it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> within_on;
  };

  /// A side of a polygon's own outline that passes one of its corners, and the corner's foot on it.
  struct PassingSide {
    std::pair<std::uint32_t, std::uint32_t> ends;
    Vec3 foot;
  };

  /// The side of the polygon's outer loop away from corner `i` that passes `was`, where the corner was, nearest and
  /// nearer than `reach`, where the foot stands clear of the side's ends.
  std::optional<PassingSide> side_passing(const IndexedPolygon& polygon, std::size_t i, const Vec3& was,
                                          double reach) const {
    const IndexLoop& loop = polygon.outer;
    std::optional<PassingSide> nearest;
    double nearest_off = reach;
    for (std::size_t k = 0; k < loop.size(); ++k) {
      const std::uint32_t a = loop[k];
      const std::uint32_t b = loop[(k + 1) % loop.size()];
      if (a == loop[i] || b == loop[i]) continue;
      const Vec3 foot = closest_point_on_segment(was, points_[a], points_[b]).point;
      const double off = distance(foot, was);
      if (off < nearest_off && distance(foot, points_[a]) > kLooseTolerance &&
          distance(foot, points_[b]) > kLooseTolerance) {
        nearest_off = off;
        nearest = PassingSide{{a, b}, foot};
      }
    }
    return nearest;
  }

  /// How the corner `i` of the polygon is cut off: through a point on each side `reach` from where the corner was,
  /// which lies in the polygon's plane, where the side is long enough and `takes_point` allows it, or through the
  /// point, or the lack of one, that `placed` gives where a polygon along the side was parted there already; otherwise
  /// the cut reaches to the next corner. A point within the polygon must be one that `stands_clear`. Where the corner
  /// turns right, or so little left that one triangle would be too small, it is cut off by two triangles that meet at a
  /// point within the polygon, as far out; where the polygon's own outline passes the corner nearer than that, the
  /// corner is a neck between two parts of the polygon, and the triangles meet at the corner's foot on that side, if
  /// `takes_within` allows it there. None where the triangles cannot be faces that hold no other corner.
  template <class TakesPoint, class Placed, class StandsClear, class TakesWithin>
  std::optional<CornerCut> corner_cut(const IndexedPolygon& polygon, std::size_t i, TakesPoint takes_point,
                                      Placed placed, StandsClear stands_clear, TakesWithin takes_within) const {
    const std::size_t n = polygon.outer.size();
    const std::array<std::size_t, 2> beside{(i + n - 1) % n, (i + 1) % n};
    const Vec3& was = polygon.outer_was[i];
    const Vec3& tip = points_[polygon.outer[i]];
    const Plane& plane = polygon.source->plane;
    const auto point_at = [&](std::size_t k, double reach) -> std::optional<Vec3> {
      if (const auto decided = placed(beside[k])) return *decided;
      const Vec3& next = points_[polygon.outer[beside[k]]];
      const double room = distance(was, next);
      if (!(reach >= 3 * kTolerance && reach <= room / 3)) return std::nullopt;
      const Vec3 point = was + (next - was) * (reach / room);
      return takes_point(beside[k], point) ? std::optional{point} : std::nullopt;
    };
    const auto area_of = [&](const Vec3& from, const Vec3& to) {
      return dot(cross(tip - from, to - tip), plane.normal) / 2;
    };
    const auto holds_no_corner = [&](const Vec3& from, const Vec3& to) {
      const FacePolygon triangle{.outer = {from, tip, to}, .plane = plane};
      for (std::size_t k = 0; k < n; ++k) {
        if (k != i && k != beside[0] && k != beside[1] &&
            triangle.locate(points_[polygon.outer[k]], 0) != PointInPolygon::Outside) {
          return false;
        }
      }
      return true;
    };
    const auto is_face = [&](const Vec3& from, const Vec3& to) {
      return area_of(from, to) > kMinPartedArea && distance(from, to) > 2 * kTolerance && holds_no_corner(from, to);
    };
    const Vec3 before = points_[polygon.outer[beside[0]]] - tip;
    const Vec3 after = points_[polygon.outer[beside[1]]] - tip;
    const bool turns_right = dot(cross(-before, after), plane.normal) < -kMinTurnSine * length(before) * length(after);
    for (double reach = kPartingReach; reach <= kMaxPartingReach; reach *= 2) {
      CornerCut cut{{point_at(0, reach), std::nullopt, point_at(1, reach)}};
      const Vec3 from = cut.points[0].value_or(points_[polygon.outer[beside[0]]]);
      const Vec3 to = cut.points[2].value_or(points_[polygon.outer[beside[1]]]);
      if (is_face(from, to)) return cut;
      // Where the corner turns right, the polygon lies to the left of the cut all round. A corner that runs on nearly
      // straight is a point that a side took in from a polygon beside it, which is better left alone.
      const auto inward = vec3_normalize_checked(cross(plane.normal, to - from));
      if (turns_right && inward) {
        const Vec3 within = was + *inward * reach;
        const FacePolygon outline{.outer = positions_of(points_, polygon.outer), .plane = plane};
        if (stands_clear(within) && outline.locate(within, kTolerance) == PointInPolygon::Inside &&
            is_face(from, within) && is_face(within, to)) {
          cut.points[1] = within;
          return cut;
        }
        // Only small triangles part a neck: where a side reaches to its next corner, it runs on beside the outline.
        const auto neck = cut.points[0] && cut.points[2] ? side_passing(polygon, i, was, reach) : std::nullopt;
        if (neck && is_face(from, neck->foot) && is_face(neck->foot, to) && takes_within(neck->ends, neck->foot)) {
          cut.points[1] = neck->foot;
          cut.within_on = neck->ends;
          return cut;
        }
      }
      if (!cut.points[0] && !cut.points[2]) return std::nullopt;
    }
    return std::nullopt;
  }

  std::vector<Vec3>& points_;
  std::vector<IndexedPolygon>& polygons_;
  /// The points that the sides of the polygons took in, with the ends of each side.
  const TakenIn& taken_in_;
  /// The sides that part polygons around the corners that were bent, for the flags of the edges along them.
  std::vector<SolidEdge>& partings_;
  /// The pieces that `cut_off_straight_bends` takes apart, which their polygons point to.
  std::deque<FacePolygon>& ears_;
};

}  // namespace

void part_bent_polygons(std::vector<Vec3>& points, std::vector<IndexedPolygon>& polygons, const TakenIn& taken_in,
                        BentCorners bent_corners, std::vector<SolidEdge>& partings, std::deque<FacePolygon>& ears) {
  BentPolygons parting(points, polygons, taken_in, partings, ears);
  parting.join_pieces_along_bent_cuts();
  if (bent_corners == BentCorners::CutOff) parting.part_bent_corners();
  parting.cut_off_straight_bends();
}

}  // namespace qm
