#include "model/solids/rebuild.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/index_loops.h"
#include "model/solids/point_table.h"
#include "model/solids/repair.h"
#include "model/solids/work_budget.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

/// The most tests of a point against a side.
constexpr std::uint64_t kJunctionTests = 500'000'000;

struct IndexedPolygon {
  const FacePolygon* source = nullptr;
  IndexLoop outer;
  std::vector<IndexLoop> inner;
};

/// Whether a point `off` from the side from `a` to `b`, beside it at `t` along it, makes with it a triangle too small
/// to be a face. Such a point goes into the side even where it lies within the tolerance of an end that the weld kept
/// it apart from: no face can part the two, so the pieces on either side of the triangle meet along it.
bool makes_no_face(const Vec3& a, const Vec3& b, double t, double off) {
  const double length = distance(a, b);
  return length * std::min(t, 1 - t) > kSamePoint && length * off / 2 <= kMinFaceArea;
}

/// Puts each point that lies on a side of some loop into that loop, so that neighbours agree on their edges.
class JunctionFinder {
 public:
  explicit JunctionFinder(std::span<const Vec3> points) : points_(points) {
    std::vector<Aabb> boxes;
    for (const Vec3& point : points) boxes.push_back({point, point});
    tree_ = BoxTree(boxes);
  }

  ModelResult<> insert_t_junctions(IndexLoop& loop) {
    IndexLoop full;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      full.push_back(loop[i]);
      const std::uint32_t next = loop[(i + 1) % loop.size()];
      if (next != loop[i]) QM_TRY(append_points_between(points_[loop[i]], points_[next], full));
    }
    loop = std::move(full);
    return {};
  }

 private:
  ModelResult<> append_points_between(const Vec3& a, const Vec3& b, IndexLoop& loop) {
    const std::vector<std::uint32_t> near = tree_.find_along({a, b - a}, kTolerance, 1);
    QM_TRY(budget_.charge(near.size()));
    std::vector<std::pair<double, std::uint32_t>> stops;
    for (const std::uint32_t key : near) {
      const Vec3& point = points_[key];
      const SegmentPoint foot = closest_point_on_segment(point, a, b);
      const double off = distance(point, foot.point);
      if (off > kTolerance) continue;
      const bool apart_from_ends = distance(point, a) > kTolerance && distance(point, b) > kTolerance;
      if (apart_from_ends || makes_no_face(a, b, foot.t, off)) stops.emplace_back(foot.t, key);
    }
    std::ranges::sort(stops);
    for (const auto& [t, key] : stops) loop.push_back(key);
    return {};
  }

  std::span<const Vec3> points_;
  BoxTree tree_;
  WorkBudget budget_{kJunctionTests};
};

class Rebuilder {
 public:
  explicit Rebuilder(std::span<const FacePolygon> polygons) {
    PointTable named;
    const auto keys = [&](std::span<const Vec3> positions) {
      IndexLoop loop;
      for (const Vec3& position : positions) loop.push_back(named.key(position));
      return loop;
    };
    for (const FacePolygon& polygon : polygons) {
      if (polygon.outer.size() < 3 || !all_points_finite(polygon)) continue;
      IndexedPolygon indexed{&polygon, keys(polygon.outer)};
      for (const std::vector<Vec3>& hole : polygon.inner) indexed.inner.push_back(keys(hole));
      polygons_.push_back(std::move(indexed));
    }
    join_points(named.positions());
  }

  ModelResult<Entities> build() && {
    JunctionFinder junctions(points_);
    for (IndexedPolygon& polygon : polygons_) {
      QM_TRY(junctions.insert_t_junctions(polygon.outer));
      for (IndexLoop& hole : polygon.inner) QM_TRY(junctions.insert_t_junctions(hole));
    }
    for (const IndexedPolygon& polygon : polygons_) QM_TRY(add_faces(polygon));
    for (const FaceId face : cancelled_) remove_face(entities_, face);
    return std::move(entities_);
  }

 private:
  /// Where two pieces meet, the cut may have left a point and one a hair from it along a side. That side is drawn
  /// together first, for every piece around it at once, so that a thin wedge between two such sides closes up whole
  /// instead of folding. What is left within the tolerance is then welded, the earlier point standing for the later.
  void join_points(std::span<const Vec3> named) {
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
    vertices_.resize(points_.size());
  }

  VertexId make_vertex(std::uint32_t key) {
    if (!vertices_[key]) vertices_[key] = insert_vertex(entities_, points_[key]);
    return *vertices_[key];
  }

  std::vector<Vec3> positions(const IndexLoop& loop) const {
    std::vector<Vec3> all;
    for (const std::uint32_t key : loop) all.push_back(points_[key]);
    return all;
  }

  /// Welding may have pinched the polygon into several faces, or closed a bay of it into a hole.
  ModelResult<> add_faces(const IndexedPolygon& polygon) {
    const Plane& plane = polygon.source->plane;
    const auto signed_area = [&](const IndexLoop& loop) {
      return dot(polygon_area_vector(positions(loop)), plane.normal) / 2;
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
    const FacePolygon outline{.outer = positions(outer), .plane = plane};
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
    const auto plane = polygon_normal(positions(outer));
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

  Entities entities_;
  std::vector<Vec3> points_;
  std::vector<std::optional<VertexId>> vertices_;
  std::vector<IndexedPolygon> polygons_;
  std::set<FaceId> cancelled_;
};

}  // namespace

ModelResult<Entities> boolean_rebuild(std::span<const FacePolygon> polygons, std::span<const SolidEdge> marked) {
  Entities entities = QM_TRY(Rebuilder(polygons).build());
  erase_faceless_edges(entities);
  merge_coplanar_faces(entities);
  erase_faceless_edges(entities);
  split_faces_at_open_edges(entities);
  remove_open_slivers(entities);
  cap_thin_gaps(entities);
  copy_edge_flags(entities, marked);
  return entities;
}

}  // namespace qm
