#include "model/solids/rebuild.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/bent_polygons.h"
#include "model/solids/index_loops.h"
#include "model/solids/point_table.h"
#include "model/solids/repair.h"
#include "model/solids/t_junctions.h"
#include "model/solids/work_budget.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

class Rebuilder {
 public:
  Rebuilder(std::span<const FacePolygon> polygons, BentCorners bent_corners, std::span<const PointsApart> apart)
      : bent_corners_(bent_corners) {
    PointTable named;
    const auto keys = [&](std::span<const Vec3> positions) {
      IndexLoop loop;
      for (const Vec3& position : positions) loop.push_back(named.key(position));
      return loop;
    };
    for (const FacePolygon& polygon : polygons) {
      if (polygon.outer.size() < 3 || !all_points_finite(polygon)) continue;
      IndexedPolygon indexed{&polygon, keys(polygon.outer), {}, polygon.outer};
      for (const std::vector<Vec3>& hole : polygon.inner) indexed.inner.push_back(keys(hole));
      polygons_.push_back(std::move(indexed));
    }
    join_points(named.positions(), held_apart(named, apart));
  }

  /// The sides that part polygons around the corners that were bent, for the flags of the edges along them.
  std::span<const SolidEdge> partings() const { return partings_; }

  ModelResult<Entities> build() && {
    std::vector<LoopSide> sides;
    std::vector<Plane> loop_planes;
    std::uint32_t number = 0;
    for (const IndexedPolygon& polygon : polygons_) {
      for_each_loop(polygon, [&](const IndexLoop& loop) {
        for (std::size_t i = 0; i < loop.size(); ++i) sides.push_back({loop[i], loop[(i + 1) % loop.size()], number});
        loop_planes.push_back(polygon.source->plane);
        ++number;
      });
    }
    JunctionFinder junctions(points_, sides, loop_planes);
    for (IndexedPolygon& polygon : polygons_) {
      QM_TRY(junctions.insert_t_junctions(polygon.outer, &polygon.outer_was));
      for (IndexLoop& hole : polygon.inner) QM_TRY(junctions.insert_t_junctions(hole));
    }
    for (IndexedPolygon& polygon : polygons_) {
      drop_spikes(polygon);
      join_holes_along_outline(polygon);
    }
    part_bent_polygons(points_, polygons_, junctions.taken_in(), bent_corners_, partings_, ears_);
    vertices_.resize(points_.size());
    for (const IndexedPolygon& polygon : polygons_) QM_TRY(add_faces(polygon));
    for (const FaceId face : cancelled_) remove_face(entities_, face);
    return std::move(entities_);
  }

 private:
  /// The pairs of `apart` that one polygon holds both points of, by their keys in `named`. Between two points that the
  /// cut named apart it parted the faces, and a polygon that holds both closes off the pieces between them. Where none
  /// does, nothing would close them off at that end, as where the piece there was too small to be a face, or where a
  /// face was drawn with the two as one: the two are welded as any other two.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> held_apart(const PointTable& named,
                                                                  std::span<const PointsApart> apart) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> named_apart;
    for (const auto& [first, second] : apart) {
      const auto a = named.find(first);
      const auto b = named.find(second);
      if (a && b && *a != *b) named_apart.emplace_back(*a, *b);
    }
    std::map<std::uint32_t, std::vector<std::uint32_t>> polygons_at;
    for (const auto& [a, b] : named_apart) {
      polygons_at[a];
      polygons_at[b];
    }
    for (std::uint32_t p = 0; p < polygons_.size() && !polygons_at.empty(); ++p) {
      for_each_loop(polygons_[p], [&](const IndexLoop& loop) {
        for (const std::uint32_t key : loop) {
          const auto found = polygons_at.find(key);
          if (found != polygons_at.end() && (found->second.empty() || found->second.back() != p))
            found->second.push_back(p);
        }
      });
    }
    std::erase_if(named_apart, [&](const std::pair<std::uint32_t, std::uint32_t>& pair) {
      const std::vector<std::uint32_t>& of_a = polygons_at[pair.first];
      return std::ranges::find_first_of(of_a, polygons_at[pair.second]) == of_a.end();
    });
    return named_apart;
  }

  /// Where two pieces meet, the cut may have left a point and one a hair from it along a side. That side is drawn
  /// together first, for every piece around it at once, so that a thin wedge between two such sides closes up whole
  /// instead of folding. What is left within the tolerance is then welded, the earlier point standing for the later.
  void join_points(std::span<const Vec3> named, std::span<const std::pair<std::uint32_t, std::uint32_t>> apart) {
    std::vector<IndexLoop*> loops;
    std::vector<Vec3> normals;
    for (IndexedPolygon& polygon : polygons_) {
      for_each_loop(polygon, [&](IndexLoop& loop) {
        loops.push_back(&loop);
        normals.push_back(polygon.source->plane.normal);
      });
    }
    const std::vector<std::uint32_t> roots = join_short_sides(named, loops, normals, kTolerance, kMinEdgeLength);
    // Points that a side joins are kept apart: the side was left because drawing it together would fold the pieces.
    std::set<std::pair<std::uint32_t, std::uint32_t>> sides;
    for (const IndexLoop* loop : loops) {
      for (std::size_t i = 0; i < loop->size(); ++i) {
        const std::uint32_t a = roots[(*loop)[i]];
        const std::uint32_t b = roots[(*loop)[(i + 1) % loop->size()]];
        if (a != b && distance(named[a], named[b]) <= kTolerance) sides.insert(std::minmax(a, b));
      }
    }
    // So are the points that the cut named apart, where the two would make an edge.
    for (const auto& [first, second] : apart) {
      const std::uint32_t a = roots[first];
      const std::uint32_t b = roots[second];
      if (a != b && distance(named[a], named[b]) > kMinEdgeLength) sides.insert(std::minmax(a, b));
    }
    PointTable welder(kTolerance);
    std::vector<std::uint32_t> welded(named.size());
    std::vector<std::uint32_t> standing_for;
    for (std::uint32_t key = 0; key < named.size(); ++key) {
      if (roots[key] != key) continue;
      welded[key] = welder.key(
          named[key], [&](std::uint32_t other) { return !sides.contains(std::minmax(key, standing_for[other])); });
      if (welded[key] == standing_for.size()) standing_for.push_back(key);
    }
    for (IndexLoop* loop : loops) {
      for (std::uint32_t& key : *loop) key = welded[roots[key]];
    }
    points_.assign(welder.positions().begin(), welder.positions().end());
  }

  /// A side that took points in may run to one and straight back along the next side: nothing of the polygon lies
  /// between the two, and the spike goes. Left in, it would count the polygon twice along that side, as if the solid
  /// touched itself there, and no bend beside it could be parted off.
  static void drop_spikes(IndexedPolygon& polygon) {
    const auto drop = [](IndexLoop& loop, std::vector<Vec3>* was) {
      for (std::size_t i = 0; loop.size() >= 3 && i < loop.size();) {
        const std::size_t n = loop.size();
        const std::size_t next = (i + 1) % n;
        if (loop[(i + n - 1) % n] != loop[next]) {
          ++i;
          continue;
        }
        // The tip and the point after it go, and the walk starts again: the spike may have ended at another's tip.
        for (const std::size_t k : {std::max(i, next), std::min(i, next)}) {
          loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(k));
          if (was) was->erase(was->begin() + static_cast<std::ptrdiff_t>(k));
        }
        i = 0;
      }
    };
    drop(polygon.outer, &polygon.outer_was);
    for (IndexLoop& hole : polygon.inner) drop(hole, nullptr);
  }

  /// Where a hole walks back a side of the outline, the cut met the two along it, and nothing of the polygon lies
  /// between them there: the hole is a bay of the outline, and goes into it. Kept apart, the side would be one of the
  /// face's edges twice, and the face beside the polygon there could meet it along no other.
  void join_holes_along_outline(IndexedPolygon& polygon) const {
    if (polygon.inner.empty()) return;
    IndexLoop& outer = polygon.outer;
    // The sides of the outline, each by its ends as the hole would walk it back, with its place.
    std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::size_t>> walked_back;
    const auto list_sides = [&] {
      walked_back.clear();
      for (std::size_t i = 0; i < outer.size(); ++i)
        walked_back.push_back({{outer[(i + 1) % outer.size()], outer[i]}, i});
      std::ranges::sort(walked_back);
    };
    list_sides();
    for (std::size_t h = 0; h < polygon.inner.size();) {
      const IndexLoop& hole = polygon.inner[h];
      const std::size_t m = hole.size();
      // The first such side along the outline, and where the hole goes on from its far end.
      std::optional<std::pair<std::size_t, std::size_t>> shared;
      for (std::size_t k = 0; k < m; ++k) {
        const std::pair side{hole[k], hole[(k + 1) % m]};
        const auto found = std::ranges::lower_bound(walked_back, std::pair{side, std::size_t{0}});
        if (found != walked_back.end() && found->first == side && side.first != side.second &&
            (!shared || found->second < shared->first) && std::ranges::count(hole, side.first) == 1 &&
            std::ranges::count(hole, side.second) == 1) {
          shared = std::pair{found->second, (k + 1) % m};
        }
      }
      if (!shared) {
        ++h;
        continue;
      }
      // The outline runs from the side's first end on round the hole, the side left out, to its other end.
      const auto [i, start] = *shared;
      const auto after = static_cast<std::ptrdiff_t>(i) + 1;
      IndexLoop joined(outer.begin(), outer.begin() + after);
      std::vector<Vec3> joined_was(polygon.outer_was.begin(), polygon.outer_was.begin() + after);
      for (std::size_t k = 1; k + 1 < m; ++k) {
        const std::uint32_t key = hole[(start + k) % m];
        joined.push_back(key);
        joined_was.push_back(points_[key]);
      }
      joined.insert(joined.end(), outer.begin() + after, outer.end());
      joined_was.insert(joined_was.end(), polygon.outer_was.begin() + after, polygon.outer_was.end());
      outer = std::move(joined);
      polygon.outer_was = std::move(joined_was);
      polygon.inner.erase(polygon.inner.begin() + static_cast<std::ptrdiff_t>(h));
      list_sides();
    }
  }

  VertexId make_vertex(std::uint32_t key) {
    if (!vertices_[key]) vertices_[key] = insert_vertex(entities_, points_[key]);
    return *vertices_[key];
  }

  /// Welding may have pinched the polygon into several faces, or closed a bay of it into a hole.
  ModelResult<> add_faces(const IndexedPolygon& polygon) {
    const Plane& plane = polygon.source->plane;
    const auto signed_area = [&](const IndexLoop& loop) {
      return dot(polygon_area_vector(positions_of(points_, loop)), plane.normal) / 2;
    };
    std::vector<IndexLoop> outers;
    std::vector<IndexLoop> holes;
    for_each_loop(polygon, [&](const IndexLoop& loop) {
      for (IndexLoop& part : split_index_loop(loop)) {
        const double area = signed_area(part);
        if (area < -kMinFaceArea) {
          holes.push_back(std::move(part));
        } else if (area > kMinFaceArea && &loop == &polygon.outer) {
          outers.push_back(std::move(part));
        }
      }
    });
    for (const IndexLoop& outer : outers) {
      QM_TRY(add_face(*polygon.source, outer, outers.size() == 1 ? holes : holes_within(outer, holes, plane)));
    }
    return {};
  }

  std::vector<IndexLoop> holes_within(const IndexLoop& outer, std::vector<IndexLoop> holes, const Plane& plane) const {
    const FacePolygon outline{.outer = positions_of(points_, outer), .plane = plane};
    // A hole may touch the outline where the polygon was pinched, so one corner of it does not tell.
    const auto is_outside = [&](std::uint32_t key) {
      return outline.locate(points_[key], kTolerance) == PointInPolygon::Outside;
    };
    std::erase_if(holes, [&](const IndexLoop& hole) { return std::ranges::any_of(hole, is_outside); });
    return holes;
  }

  ModelResult<Loop> loop_edge_uses(const IndexLoop& loop) {
    Loop uses;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      QM_TRY(require_room(entities_));
      const VertexId from = make_vertex(loop[i]);
      const VertexId to = make_vertex(loop[(i + 1) % loop.size()]);
      std::optional<EdgeId> edge = edge_between(entities_, from, to);
      if (!edge) edge = QM_TRY(add_edge_between(entities_, from, to));
      uses.push_back(use_from(entities_, *edge, from));
    }
    return uses;
  }

  /// Whether a face with these outer edges is built already. Facing the same way as `normal`, it stands for this one;
  /// back to back, the two are a fin of no volume and go together.
  bool cancels_twin(const Loop& outer_uses, const Vec3& normal) {
    const auto twin = find_face_with_outer_edges(entities_, outer_uses);
    if (!twin) return false;
    const bool back_to_back = dot(entities_.faces.at(*twin).plane.normal, normal) < 0;
    if (back_to_back && cancelled_.erase(*twin) == 0) cancelled_.insert(*twin);
    return true;
  }

  ModelResult<> add_face(const FacePolygon& source, const IndexLoop& outer, std::span<const IndexLoop> holes) {
    Loop outer_uses = QM_TRY(loop_edge_uses(outer));
    std::vector<Loop> hole_uses;
    for (const IndexLoop& hole : holes) hole_uses.push_back(QM_TRY(loop_edge_uses(hole)));
    if (cancels_twin(outer_uses, source.plane.normal)) return {};
    const auto plane = polygon_normal(positions_of(points_, outer));
    if (!plane) return {};
    const FaceId face = insert_face(entities_, std::move(outer_uses), std::move(hole_uses), *plane, source.attrs);
    if (keep_face_if_valid(entities_, face)) return {};
    // The welds bent the piece out of its plane by more than a face may be bent, so it goes in as flat triangles. Each
    // may be the twin of one built before, as where the piece folds back along a side shorter than a hair.
    return add_flat_triangles(source, outer, holes);
  }

  /// The vertices of the loop, which are all made by then.
  std::vector<VertexId> vertices_of(const IndexLoop& loop) {
    std::vector<VertexId> vertices;
    for (const std::uint32_t key : loop) vertices.push_back(make_vertex(key));
    return vertices;
  }

  ModelResult<> add_flat_triangles(const FacePolygon& source, const IndexLoop& outer,
                                   std::span<const IndexLoop> holes) {
    std::vector<std::vector<VertexId>> loops{vertices_of(outer)};
    for (const IndexLoop& hole : holes) loops.push_back(vertices_of(hole));
    const Vec3& normal = source.plane.normal;
    return qm::add_flat_triangles(entities_, loops, normal, source.attrs,
                                  [&](const Loop& uses) { return cancels_twin(uses, normal); });
  }

  BentCorners bent_corners_;
  Entities entities_;
  std::vector<Vec3> points_;
  std::vector<std::optional<VertexId>> vertices_;
  std::vector<IndexedPolygon> polygons_;
  std::set<FaceId> cancelled_;
  std::vector<SolidEdge> partings_;
  /// The pieces that the parting of bent polygons takes apart, which their polygons point to.
  std::deque<FacePolygon> ears_;
};

}  // namespace

ModelResult<Entities> boolean_rebuild(std::span<const FacePolygon> polygons, std::span<const SolidEdge> marked,
                                      BentCorners bent_corners, std::span<const PointsApart> apart) {
  Rebuilder rebuilder(polygons, bent_corners, apart);
  Entities entities = QM_TRY(std::move(rebuilder).build());
  std::vector<SolidEdge> flagged(marked.begin(), marked.end());
  flagged.insert(flagged.end(), rebuilder.partings().begin(), rebuilder.partings().end());
  erase_faceless_edges(entities);
  merge_coplanar_faces(entities);
  erase_faceless_edges(entities);
  split_faces_at_open_edges(entities);
  remove_open_slivers(entities);
  cap_thin_gaps(entities);
  copy_edge_flags(entities, flagged);
  return entities;
}

}  // namespace qm
