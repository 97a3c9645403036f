/*
 * Sweeps a profile face along a chain of edges. The chain is turned to begin near the profile, the
 * profile's loops are oriented along the first segment, and walls join each cross-section to the
 * next. An open path keeps the profile as its start and gets a cap at its end; a closed one loses
 * the profile. Afterwards coplanar neighbours are merged and seams across curves softened. The new
 * faces are told from older ones by their ids, so the id counter is read before anything is added.
 */
#include "model/edit/follow_me.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "base/disjoint_sets.h"
#include "geom/polygon.h"
#include "geom/ring.h"
#include "geom/segment.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/faces.h"
#include "model/edit/merge.h"
#include "model/edit/sweep.h"
#include "model/topology/coplanar.h"
#include "model/topology/curve_chain.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

constexpr std::size_t kMaxSweptFaces = 2'000'000;

/// The least cosine between the profile's normal and the path's first segment.
constexpr double kMinProfileCosine = 0.001;

/// For each corner of a chain, whether it lies inside a curve. The sweep is smooth across such corners.
using CurveMarks = std::vector<bool>;

/// The marks of the chain whose edge i leaves corner i.
CurveMarks curve_marks(const Entities& entities, std::span<const EdgeId> edges, bool closed) {
  // An open chain has one corner more than it has edges, and its two ends stay unmarked: three
  // edges give four marks, of which only 1 and 2 can be set.
  CurveMarks marks(edges.size() + (closed ? 0 : 1));
  for (std::size_t i = closed ? 0 : 1; i < edges.size(); ++i) {
    const std::optional<CurveId> curve = entities.edges.at(edges[i]).curve;
    // The edges on both sides of the corner must belong to the same curve. In a closed chain,
    // corner 0 is compared with the last edge.
    marks[i] = curve && curve == entities.edges.at(edges[(i + edges.size() - 1) % edges.size()]).curve;
  }
  return marks;
}

/// The profile's loops as seen along the path: the outer one counter-clockwise, the holes clockwise.
struct Profile {
  // The points and the marks match loop by loop and corner by corner.
  CrossSection loops;
  std::vector<CurveMarks> marks;
  std::size_t point_count = 0;
};

Profile oriented_profile(const Entities& entities, const Face& face, const Vec3& direction) {
  Profile profile;
  for_each_loop(face, [&](const Loop& loop) {
    std::vector<EdgeId> edges;
    for (const EdgeUse& use : loop) edges.push_back(use.edge);
    std::vector<Vec3> points = loop_points(entities, loop);
    CurveMarks marks = curve_marks(entities, edges, true);
    // The loop visited first counts as the outer one.
    const bool is_outer = profile.loops.empty();
    if ((dot(polygon_area_vector(points), direction) > 0) != is_outer) {
      std::ranges::reverse(points);
      // Marks belong to corners and not to edges, so a plain reversal keeps each with its point.
      std::reverse(marks.begin(), marks.end());
    }
    profile.point_count += points.size();
    profile.loops.push_back(std::move(points));
    profile.marks.push_back(std::move(marks));
  });
  return profile;
}

ModelResult<EdgeChain> path_chain(const Entities& entities, const Face& profile, std::span<const EdgeId> path) {
  // The set drops edges that were passed twice.
  const std::set<EdgeId> edges(path.begin(), path.end());
  if (edges.empty()) return fail(ModelError::empty_selection());
  for (const EdgeId edge : edges) QM_TRY(require_entity(entities, edge));
  if (std::ranges::any_of(face_edges(profile), [&](EdgeId edge) { return edges.contains(edge); })) {
    return fail(ModelError::not_allowed("the path must not use the profile's own edges"));
  }
  return ok_or(order_curve_chain(entities, std::vector(edges.begin(), edges.end())),
               ModelError::not_allowed("the path must be one connected chain of edges"));
}

/// Makes the chain start at its end, or when closed at its vertex, that is nearest to `point`.
void start_nearest(const Entities& entities, EdgeChain& chain, const Vec3& point) {
  const auto away = [&](VertexId vertex) { return distance(entities.vertices.at(vertex).position, point); };
  if (chain.closed) {
    const auto start = std::ranges::min_element(chain.vertices, {}, away) - chain.vertices.begin();
    std::ranges::rotate(chain.vertices, chain.vertices.begin() + start);
    // Both lists rotate by the same amount, so edge i still leaves vertex i.
    std::ranges::rotate(chain.edges, chain.edges.begin() + start);
  } else if (away(chain.vertices.front()) > away(chain.vertices.back())) {
    // Vertices A, B, C with edges AB, BC become C, B, A with BC, AB, so edge i still joins
    // vertices i and i + 1.
    std::ranges::reverse(chain.vertices);
    std::ranges::reverse(chain.edges);
  }
}

/// The two faces of an edge that has exactly two.
std::optional<std::pair<FaceId, FaceId>> face_pair(const Entities& entities, EdgeId edge) {
  const auto& faces = entities.edges.at(edge).faces;
  return faces.size() == 2 ? std::optional(std::pair(faces[0], faces[1])) : std::nullopt;
}

bool faces_coplanar(const Entities& entities, FaceId a, FaceId b) {
  return face_lies_in_plane(entities, entities.faces.at(b), entities.faces.at(a).plane);
}

/// The edges that lie between some of `faces`, which are ascending, and bound no others.
std::vector<EdgeId> inner_edges(const Entities& entities, std::span<const FaceId> faces) {
  // The binary search is why the faces have to be ascending.
  const auto is_member = [&](FaceId face) { return std::ranges::binary_search(faces, face); };
  std::vector<EdgeId> inner;
  for (const FaceId face : faces) {
    for_each_use(entities.faces.at(face), [&](const EdgeUse& use) {
      const auto& bounded = entities.edges.at(use.edge).faces;
      if (bounded.size() > 1 && std::ranges::all_of(bounded, is_member)) inner.push_back(use.edge);
    });
  }
  // The walk meets an inner edge once from each face beside it, hence the duplicates to remove.
  return sorted_unique(std::move(inner));
}

/// The groups of neighbours among `faces`, which are ascending, that lie in one plane and face the same way.
std::vector<std::vector<FaceId>> coplanar_groups(const Entities& entities, std::span<const FaceId> faces) {
  DisjointSets sets(faces.size());
  const auto place = [&](FaceId face) { return std::ranges::lower_bound(faces, face) - faces.begin(); };
  for (const EdgeId edge : inner_edges(entities, faces)) {
    const auto pair = face_pair(entities, edge);
    // Where three or more faces meet at an edge, nothing is joined across it.
    if (!pair) continue;
    const auto [a, b] = *pair;
    if (!planes_coincide(entities.faces.at(a).plane, entities.faces.at(b).plane, kTolerance)) continue;
    if (faces_coplanar(entities, a, b)) sets.unite(place(a), place(b));
  }

  std::vector<std::vector<FaceId>> groups(faces.size());
  // Going through the faces in order keeps every group ascending, as `inner_edges` needs it.
  for (std::size_t i = 0; i < faces.size(); ++i) groups[sets.find(i)].push_back(faces[i]);
  std::erase_if(groups, [](const std::vector<FaceId>& group) { return group.size() < 2; });
  return groups;
}

/// One sweep of a profile face along a chain of edges.
class Sweep {
 public:
  // Construct this before the sweep changes anything: it copies the path's points and the
  // profile's edges, and sets the id from which faces count as new.
  Sweep(Entities& entities, FaceId profile, const EdgeChain& chain)
      : entities_(entities),
        profile_face_(profile),
        profile_edges_(face_edges(entities.faces.at(profile))),
        path_{vertex_positions(entities, chain.vertices), chain.closed},
        path_marks_(curve_marks(entities, chain.edges, chain.closed)),
        first_new_face_(entities.next_id + 1) {}

  ModelResult<FollowMeResult> run() {
    if (path_.points.size() < (path_.closed ? 3 : 2)) return fail(ModelError::degenerate("the path is too short"));
    const Vec3 direction = QM_TRY(path_.direction(0));
    const Face& face = entities_.faces.at(profile_face_);
    // Either side of the profile may face the path. The limit refuses a path within about 0.06
    // degrees of the profile's plane.
    if (std::abs(dot(face.plane.normal, direction)) <= kMinProfileCosine) {
      return fail(ModelError::not_allowed("the profile must not lie along the path"));
    }
    const Profile profile = oriented_profile(entities_, face, direction);
    // The two added rings leave room beyond the walls: 4 points along 10 segments count as 48,
    // while they make at most 40 walls.
    if (profile.point_count * (path_.segment_count() + 2) > kMaxSweptFaces) {
      return fail(ModelError::limit_exceeded("follow me faces"));
    }

    const std::vector<CrossSection> sections = QM_TRY(sweep_sections(path_, profile.loops));
    for (std::size_t segment = 0; segment < path_.segment_count(); ++segment) {
      // On a closed path the last segment leads back to section 0.
      const std::size_t corner = (segment + 1) % sections.size();
      for (std::size_t loop = 0; loop < profile.loops.size(); ++loop) {
        QM_TRY(add_sides(sections[segment][loop], sections[corner][loop], profile.marks[loop], corner));
      }
    }
    if (path_.closed) {
      // The profile would be left as a partition inside the closed body. Its edges are dealt with
      // after the merging.
      remove_face(entities_, profile_face_);
    } else {
      QM_TRY(close_ends(direction, sections.back()));
    }

    // The inner edges are looked up for each group in turn, after the merges before it.
    for (const std::vector<FaceId>& group : coplanar_groups(entities_, new_faces())) {
      merge_faces(entities_, group, inner_edges(entities_, group));
    }
    // Softening follows the merging, so a seam that a merge has taken away is simply not found.
    for (const Segment& seam : curved_seams_) soften(seam);
    if (path_.closed) remove_profile_edges();

    // The list is taken again, because merging changes which faces there are.
    std::vector<FaceId> faces = new_faces();
    if (entities_.faces.contains(profile_face_)) faces.insert(faces.begin(), profile_face_);
    return FollowMeResult{std::move(faces), path_.closed};
  }

 private:
  /// Joins one loop of a cross-section to the same loop at the next `corner` of the path.
  ModelResult<> add_sides(std::span<const Vec3> from, std::span<const Vec3> to, const CurveMarks& marks,
                          std::size_t corner) {
    for (std::size_t i = 0; i < from.size(); ++i) {
      const std::size_t j = (i + 1) % from.size();
      // In this order a wall's normal points outward. With the path along z and a bottom side
      // along x, x cross z gives -y. Points that coincide are dropped, which can leave a triangle,
      // or too little for a wall.
      const std::vector<Vec3> outline = distinct_ring_points(std::array{from[i], from[j], to[j], to[i]}, kTolerance);
      if (!polygon_normal(outline)) continue;
      QM_TRY(add_face_outline(entities_, outline));
      // Seams are kept as positions and looked up at the end, since edges can change until then.
      // This one runs along the path, the next across it.
      if (marks[i]) curved_seams_.push_back({from[i], to[i]});
      if (path_marks_[corner]) curved_seams_.push_back({to[i], to[j]});
    }
    return {};
  }

  ModelResult<> close_ends(const Vec3& start_direction, const CrossSection& end) {
    const Face* start = entities_.faces.get(profile_face_);
    // The start has to face away from the path. `reverse_face` turns it without moving its
    // materials to the other side.
    if (start && dot(start->plane.normal, start_direction) > 0) QM_TRY(reverse_face(entities_, profile_face_));
    // The first loop is the outline and the others are its holes.
    QM_TRY(add_face_outline(entities_, end.front(), std::span(end).subspan(1)));
    return {};
  }

  std::vector<FaceId> new_faces() const {
    std::vector<FaceId> faces;
    for (const auto& [id, face] : entities_.faces.from(first_new_face_)) faces.push_back(id);
    return faces;
  }

  void soften(const Segment& seam) {
    const std::optional<EdgeId> edge = find_edge_at(entities_, seam.a, seam.b);
    const auto faces = edge ? face_pair(entities_, *edge) : std::nullopt;
    // A seam between coplanar faces, or without exactly two faces, stays as it is.
    if (!faces || faces_coplanar(entities_, faces->first, faces->second)) return;
    EdgeAttrs& attrs = entities_.edges.at_mut(*edge).attrs;
    attrs.soft = attrs.smooth = true;
  }

  /// Takes away what is left of the profile in the middle of a closed sweep.
  void remove_profile_edges() {
    std::set<VertexId> ends;
    for (const EdgeId id : profile_edges_) {
      const Edge* edge = entities_.edges.get(id);
      // Edges that still bound a wall are part of the result and stay.
      if (!edge || !edge->faces.empty()) continue;
      ends.insert(edge->v.begin(), edge->v.end());
      remove_edge(entities_, id);
    }
    // Healing waits until all the loose edges are gone, so that each vertex is judged by the edges
    // it keeps.
    for (const VertexId vertex : ends) heal_vertex(entities_, vertex);
  }

  Entities& entities_;
  FaceId profile_face_;
  std::vector<EdgeId> profile_edges_;
  SweepPath path_;
  CurveMarks path_marks_;
  FaceId first_new_face_;
  /// Where edges run across a surface that follows a curve.
  std::vector<Segment> curved_seams_;
};

}  // namespace

ModelResult<FollowMeResult> follow_me_sweep(Entities& entities, FaceId profile, std::span<const EdgeId> path) {
  QM_TRY(require_entity(entities, profile));
  const Face& face = entities.faces.at(profile);
  EdgeChain chain = QM_TRY(path_chain(entities, face, path));
  // The chain is ordered outside the edit, so an unsuitable path is refused before anything
  // changes.
  start_nearest(entities, chain, mean_point(loop_points(entities, face.outer)));
  return run_edit(entities, [&] { return Sweep(entities, profile, chain).run(); });
}

}  // namespace qm
