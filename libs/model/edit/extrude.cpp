#include "model/edit/extrude.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "geom/box_tree.h"
#include "geom/polygon.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/edit/curves.h"
#include "model/edit/edges.h"
#include "model/edit/faces.h"
#include "model/edit/merge.h"
#include "model/edit/transform.h"
#include "model/topology/close_faces.h"
#include "model/topology/enclosure.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// The outer loop, then each hole.
std::vector<std::span<const Vec3>> loops_of(const FacePoints& points) {
  std::vector<std::span<const Vec3>> loops{points.outer};
  loops.insert(loops.end(), points.holes.begin(), points.holes.end());
  return loops;
}

/// The sides of all loops, in order.
std::vector<Segment> sides_of(const FacePoints& points) {
  std::vector<Segment> sides;
  for (const auto loop : loops_of(points)) {
    for (std::size_t i = 0; i < loop.size(); ++i) sides.push_back({loop[i], loop[(i + 1) % loop.size()]});
  }
  return sides;
}

/// The surface that a moving face sweeps out, its cap and its walls, each with the way it should face.
class SweptSurface {
 public:
  /// A face that bounds a volume keeps its facing, and a push into that volume makes walls that face the hollow. Any
  /// other face becomes a solid, which faces outward.
  SweptSurface(const FacePoints& outline, const Plane& plane, double distance, bool backed)
      : offset_(plane.normal * distance), cap_(transformed(outline, mat4_translation(offset_))) {
    cap_plane_ = {plane.normal, -dot(plane.normal, cap_.outer.front())};
    if (!backed && distance < 0) cap_plane_ = cap_plane_.flipped();
    const double outward = backed && distance < 0 ? -1 : 1;

    std::vector<Aabb> boxes;
    for (const auto& [a, b] : sides_of(outline)) {
      const std::array corners{a, b, b + offset_, a + offset_};
      bounds_.add(aabb_of(corners));
      const auto facing = vec3_normalize_checked(cross(b - a, plane.normal));
      const auto wall_plane = polygon_normal(corners);
      if (!facing || !wall_plane) continue;
      walls_.push_back({corners, *wall_plane, *facing * outward});
      boxes.push_back(aabb_of(corners).grown(kLooseTolerance));
    }
    wall_tree_ = BoxTree(boxes);
  }

  const Aabb& bounds() const { return bounds_; }

  /// The way the surface faces at `point`; none unless it passes through that point in `plane`.
  std::optional<Vec3> facing_at(Vec3 point, const Plane& plane) const {
    // The point settles where the planes lie: their offsets magnify the slightest tilt by the distance from the origin.
    const auto covers = [&](const Plane& own, std::span<const Vec3> outer, HoleLoops holes) {
      return std::abs(dot(plane.normal, own.normal)) >= kParallelNormalCosine &&
             point_in_polygon(point, own, outer, holes, kTolerance) == PointInPolygon::Inside;
    };
    if (covers(cap_plane_, cap_.outer, cap_.holes)) return cap_plane_.normal;
    for (const auto index : wall_tree_.find_overlapping({point, point})) {
      if (const Wall& wall = walls_[index]; covers(wall.plane, wall.corners, {})) return wall.facing;
    }
    return std::nullopt;
  }

  /// A quick test that rules out most faces: whether the plane meets the sphere around the surface.
  bool comes_near(const Plane& plane) const {
    return std::abs(plane.signed_distance(bounds_.center())) <= aabb_diagonal(bounds_) / 2 + kLooseTolerance;
  }

  /// The face of the container that lies where the cap is and faces its way.
  std::optional<FaceId> cap_face(const Entities& entities, Vec3 normal) const {
    const auto point = interior_point(cap_.outer, cap_.holes, normal);
    if (!point) return std::nullopt;
    for (const FaceId id : index_query_box(entities, {*point, *point}, kLooseTolerance)) {
      const Face& face = entities.faces.at(id);
      const bool faces_alike = dot(face.plane.normal, cap_plane_.normal) >= kParallelNormalCosine;
      if (faces_alike && face_contains_point(entities, face, *point)) return id;
    }
    return std::nullopt;
  }

 private:
  struct Wall {
    std::array<Vec3, 4> corners;
    Plane plane;
    Vec3 facing;
  };

  Vec3 offset_;
  FacePoints cap_;
  Plane cap_plane_;
  std::vector<Wall> walls_;
  BoxTree wall_tree_;
  Aabb bounds_;
};

/// The curves along a face's loops, by position, since the extrusion may replace their edges.
struct OutlineCurves {
  std::map<CurveId, std::vector<Segment>> segments;
  /// Where two segments of one curve meet.
  std::vector<Vec3> joints;
  /// Those of the joints that are on arcs.
  std::vector<Vec3> arc_joints;
};

OutlineCurves outline_curves(const Entities& entities, const Face& face) {
  OutlineCurves curves;
  for_each_loop(face, [&](const Loop& loop) {
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const Edge& edge = entities.edges.at(loop[i].edge);
      if (!edge.curve) continue;
      curves.segments[*edge.curve].push_back(edge_points(entities, loop[i].edge).value());
      if (entities.edges.at(loop[(i + 1) % loop.size()].edge).curve == edge.curve) {
        curves.joints.push_back(entities.vertices.at(loop[i].end(edge)).position);
        if (entities.curves.at(*edge.curve).arc()) curves.arc_joints.push_back(curves.joints.back());
      }
    }
  });
  return curves;
}

/// The edges between the walls over an arc. On a fine arc, neighbouring walls are in one plane within the tolerance.
std::set<EdgeId> arc_creases(const Entities& entities, const OutlineCurves& curves, Vec3 offset) {
  std::set<EdgeId> creases;
  for (const Vec3& joint : curves.arc_joints) {
    if (const auto edge = find_edge_at(entities, joint, joint + offset)) creases.insert(*edge);
  }
  return creases;
}

/// Makes the walls over a curve one smooth surface, and the cap's edges over it a curve of the same kind.
void carry_curves(Entities& entities, const OutlineCurves& curves, Vec3 offset) {
  for (const Vec3& joint : curves.joints) {
    if (const auto edge = find_edge_at(entities, joint, joint + offset)) {
      EdgeAttrs& attrs = entities.edges.at_mut(*edge).attrs;
      attrs.soft = attrs.smooth = true;
    }
  }
  for (const auto& [id, segments] : curves.segments) {
    std::vector<EdgeId> edges;
    for (const auto& [a, b] : segments) {
      if (const auto edge = find_edge_at(entities, a + offset, b + offset)) edges.push_back(*edge);
    }
    const Curve* curve = entities.curves.get(id);
    if (!curve || edges.empty()) continue;
    // Edges that make no curve are still a sound cap.
    (void)add_curve(entities, edges, transform_curve_kind(curve->kind, mat4_translation(offset)), curve->segments);
  }
}

/// One extrusion at work: it tells what it made from what was there by the id counter at its start.
class Extrusion {
 public:
  Extrusion(Entities& entities, FaceId face) : entities_(entities), face_(face), last_old_id_(entities.next_id) {
    for (const EdgeId edge : face_edges(entities.faces.at(face))) seams_.insert(edge);
  }

  /// Draws the edges of the walls and the cap, and the faces that they close.
  ModelResult<> draw(const FacePoints& outline, Vec3 offset) {
    const std::vector<Segment> sides = sides_of(outline);
    std::vector<EdgeId> created;
    std::vector<EdgeId> reused;
    const auto add = [&](Vec3 from, Vec3 to) -> ModelResult<> {
      const SegmentEdges line = QM_TRY(add_segment(entities_, from, to));
      for (const EdgeUse& use : line.uses) {
        seams_.insert(use.edge);
        if (!lists(line.created, use.edge)) reused.push_back(use.edge);
      }
      created.insert(created.end(), line.created.begin(), line.created.end());
      return {};
    };
    for (const Segment& side : sides) QM_TRY(add(side.a, side.a + offset));
    for (const Segment& side : sides) QM_TRY(add(side.a + offset, side.b + offset));
    note_split_edges();
    FaceBuildResult closed = close_faces(entities_, created);
    // Where a floor comes back level with its rim, the cap's edges are all there already and only its face is not.
    extend_faces_result(closed, close_faces(entities_, reused));
    origin_ = std::move(closed.origin);
    return {};
  }

  /// Of the new faces, keeps those on `surface`, turned its way. Removes the old faces that lie on it the wrong way
  /// round, for there the sweep has met the far side of a solid.
  void fit_faces_to(const SweptSurface& surface) {
    std::vector<FaceId> to_flip;
    std::vector<FaceId> to_remove;
    for (const FaceId id : faces_near(surface.bounds())) {
      const Plane& plane = entities_.faces.at(id).plane;
      std::optional<Vec3> wanted;
      if (surface.comes_near(plane)) {
        const auto point = face_interior_point(entities_, id);
        if (!point) continue;
        wanted = surface.facing_at(*point, plane);
      }
      if (!wanted) {
        if (!is_old(id)) to_remove.push_back(id);
      } else if (dot(plane.normal, *wanted) < 0) {
        (is_old(id) ? to_remove : to_flip).push_back(id);
      }
    }
    for (const FaceId id : to_flip) flip_face(entities_, id);
    for (const FaceId id : to_remove) remove_face(entities_, id);
  }

  /// Removes the edges that bound nothing or only divide a flat surface, and the vertices that this leaves idle.
  /// The `creases` divide their faces however flat these look.
  void heal_seams(const std::set<EdgeId>& creases) {
    std::set<VertexId> ends;
    for (const EdgeId id : seams_) {
      if (const Edge* edge = entities_.edges.get(id)) ends.insert(edge->v.begin(), edge->v.end());
    }
    remove_bare_seams();
    for (const EdgeId id : seams_) {
      if (!creases.contains(id) && divides_flat_surface(id)) merge_faces_across_edge(entities_, id);
    }
    // Two faces that met along several edges were merged across the first of them.
    remove_bare_seams();
    for (const VertexId end : ends) heal_vertex(entities_, end);
  }

 private:
  /// The pieces of the edges that were crossed are seams too, but not those of a loose line that was only in the way.
  void note_split_edges() {
    for (const auto& [id, edge] : entities_.edges.from(EdgeId{last_old_id_ + 1})) {
      if (!edge.faces.empty()) seams_.insert(id);
    }
  }

  /// Whether the face was there before, or is a piece of one that was.
  bool is_old(FaceId id) const {
    for (auto origin = origin_.find(id); origin != origin_.end(); origin = origin_.find(id)) id = origin->second;
    return id.value <= last_old_id_;
  }

  /// The faces around `box` and all new ones, but for the face being pushed.
  std::set<FaceId> faces_near(const Aabb& box) const {
    const std::vector<FaceId> near = index_query_box(entities_, box, kLooseTolerance);
    std::set<FaceId> faces(near.begin(), near.end());
    for (const auto& [id, face] : entities_.faces.from(FaceId{last_old_id_ + 1})) faces.insert(id);
    faces.erase(face_);
    return faces;
  }

  bool divides_flat_surface(EdgeId id) const {
    const Edge* edge = entities_.edges.get(id);
    return edge && edge->faces.size() == 2 &&
           planes_coincide(entities_.faces.at(edge->faces[0]).plane, entities_.faces.at(edge->faces[1]).plane,
                           kTolerance);
  }

  void remove_bare_seams() {
    for (const EdgeId id : seams_) {
      if (const Edge* edge = entities_.edges.get(id); edge && edge->faces.empty()) remove_edge(entities_, id);
    }
  }

  Entities& entities_;
  FaceId face_;
  std::uint64_t last_old_id_;
  /// The edges that may turn out to be needless: the face's own, the drawn ones and the pieces of split ones.
  std::set<EdgeId> seams_;
  std::map<FaceId, FaceId> origin_;
};

}  // namespace

ModelResult<std::optional<FaceId>> extrude_face(Entities& entities, FaceId face, double distance) {
  QM_TRY(require_entity(entities, face));
  const Face record = entities.faces.at(face);
  const FacePoints outline = face_points(entities, record);
  if (outline.outer.empty()) return fail(ModelError::degenerate("face"));
  if (!vec3_normalize_checked(record.plane.normal)) return fail(ModelError::degenerate("face plane"));
  const Vec3 offset = record.plane.normal * distance;
  const bool backed = face_is_backed(entities, face, distance);
  const OutlineCurves curves = outline_curves(entities, record);

  Extrusion extrusion(entities, face);
  QM_TRY(extrusion.draw(outline, offset));
  const SweptSurface surface(outline, record.plane, distance, backed);
  extrusion.fit_faces_to(surface);
  if (backed) {
    remove_face(entities, face);
  } else if (distance > 0) {
    flip_face(entities, face);  // it is the new solid's bottom
  }
  extrusion.heal_seams(arc_creases(entities, curves, offset));
  carry_curves(entities, curves, offset);
  return surface.cap_face(entities, record.plane.normal);
}

}  // namespace qm
