#include "model/solids/repair.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "geom/triangulate.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/edit/erase.h"
#include "model/edit/faces.h"
#include "model/edit/merge.h"
#include "model/solids/edge_walks.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

constexpr int kMaxMergeRounds = 8;
constexpr std::size_t kMaxOpenEdgesToSplitAt = 4096;
constexpr int kMaxSliversRemoved = 256;
constexpr std::size_t kMaxGapSides = 1024;

constexpr double kMaxSliverArea = 1e-4;    ///< Square inches.
constexpr double kMaxSliverWidth = 0.004;  ///< Inches.
constexpr double kMaxGapWidth = 0.008;     ///< Inches.

template <class Test>
std::vector<EdgeId> edges_where(const Entities& entities, Test test) {
  std::vector<EdgeId> found;
  for (const auto& [id, edge] : entities.edges) {
    if (test(edge)) found.push_back(id);
  }
  return found;
}

bool has_odd_faces(const Edge& edge) { return edge.faces.size() % 2 == 1; }

/// For a long, thin shape, the distance between its long sides.
double mean_width(const FacePolygon& polygon) { return 2 * polygon.area() / polygon_perimeter(polygon); }

/// What the coplanar merge makes of the two faces along an edge.
enum class Joining {
  /// They become one face.
  Joined,
  /// They lie on different planes, or differ in their attributes, or the edge has not two faces.
  Apart,
  /// Two flat faces that would make one bent face, as the parts of a face that snapping bent do.
  KeptFlat,
  /// A bent face beside a flat one that it leaves the plane of: the piece that the cutting parted off around a point
  /// off the face's plane holds the bend over its own area, and joined, the whole face would lean by it and move the
  /// volume by the bend times its area. Two bent faces, as the parts of a face that the snap bent, are joined.
  KeptBentApart,
};

Joining joining_across(const Entities& entities, const Edge& edge) {
  if (edge.faces.size() != 2) return Joining::Apart;
  const Face& first = entities.faces.at(edge.faces[0]);
  const Face& second = entities.faces.at(edge.faces[1]);
  if (!planes_coincide(first.plane, second.plane, kTolerance) || first.attrs != second.attrs) return Joining::Apart;
  const FacePolygon one = face_polygon_of(entities, first);
  const FacePolygon other = face_polygon_of(entities, second);
  const bool one_bent = polygon_bend(one) > kMostFaceBend;
  const bool other_bent = polygon_bend(other) > kMostFaceBend;
  if (one_bent && other_bent) return Joining::Joined;
  if (one_bent != other_bent) {
    const auto& [bent, flat] = one_bent ? std::tie(one, other) : std::tie(other, one);
    return farthest_from(bent, flat.plane) > kMostFaceBend ? Joining::KeptBentApart : Joining::Joined;
  }
  return farthest_from(other, one.plane) > kMostFaceBend ? Joining::KeptFlat : Joining::Joined;
}

bool mergeable_edge(const Entities& entities, const Edge& edge) {
  return joining_across(entities, edge) == Joining::Joined;
}

/// False, with nothing changed, unless exactly one face took the place of the two.
bool merge_across(Entities& entities, EdgeId id) {
  const Edge* edge = entities.edges.get(id);
  if (!edge || !mergeable_edge(entities, *edge)) return false;
  const Entities before = entities;
  const Edge& seam = before.edges.at(id);
  const Face& first = before.faces.at(seam.faces.front());
  if (!merge_faces_across_edge(entities, id)) return false;
  for (const VertexId end : seam.v) heal_vertex(entities, end);
  if (entities.faces.size() + 1 != before.faces.size()) {
    entities = before;
    return false;
  }
  const FaceId merged = (*entities.faces.from(FaceId{before.next_id + 1})).first;
  if (dot(entities.faces.at(merged).plane.normal, first.plane.normal) < 0) flip_face(entities, merged);
  entities.faces.at_mut(merged).attrs = first.attrs;
  return true;
}

/// The uses of a loop from position `from` up to position `to`, and then the one that leads back.
Loop part_of_loop(const Loop& loop, std::size_t from, std::size_t to, EdgeUse back) {
  Loop part;
  for (std::size_t i = from; i != to; i = (i + 1) % loop.size()) part.push_back(loop[i]);
  part.push_back(back);
  return part;
}

/// The two faces into which an edge between two of its corners parts a face; none when the edge does not cross it.
std::optional<std::array<Face, 2>> halves_along(const Entities& entities, const Face& face, EdgeId chord) {
  const std::vector<VertexId> corners = loop_vertices(entities, face.outer);
  const auto place_of = [&](VertexId vertex) {
    return std::size_t(std::ranges::find(corners, vertex) - corners.begin());
  };
  const std::size_t count = corners.size();
  const std::size_t i = place_of(entities.edges.at(chord).v[0]);
  const std::size_t j = place_of(entities.edges.at(chord).v[1]);
  if (i == count || j == count || j == (i + 1) % count || i == (j + 1) % count) return std::nullopt;
  const auto [a, b] = edge_points(entities, chord).value();
  if (face_polygon_of(entities, face).locate(midpoint(a, b), 1e-9) != PointInPolygon::Inside) return std::nullopt;

  std::array halves{Face{part_of_loop(face.outer, i, j, {chord, true}), {}, face.plane, face.attrs},
                    Face{part_of_loop(face.outer, j, i, {chord, false}), {}, face.plane, face.attrs}};
  const FacePolygon first = face_polygon_of(entities, halves[0]);
  for (const Loop& hole : face.inner) {
    const bool in_first = first.locate(loop_points(entities, hole).front(), kTolerance) != PointInPolygon::Outside;
    halves[in_first ? 0 : 1].inner.push_back(hole);
  }
  return halves;
}

bool split_face_along(Entities& entities, FaceId id, EdgeId chord) {
  if (lists(entities.edges.at(chord).faces, id)) return false;
  const auto halves = halves_along(entities, entities.faces.at(id), chord);
  if (!halves) return false;
  Entities split = entities;
  remove_face(split, id);
  for (const Face& half : *halves) {
    if (!keep_face_if_valid(split, insert_face(split, half.outer, half.inner, half.plane, half.attrs))) return false;
  }
  entities = std::move(split);
  return true;
}

/// The edges that the faces do not walk as often one way as the other, or fold over at. Where more than two faces
/// meet at an edge, walk it evenly and take turns around it, the solid touches itself there and is closed; taking a
/// face away would open it.
std::vector<EdgeId> open_or_folded_edges(const Entities& entities) {
  const auto walks = edge_walks(entities);
  std::vector<EdgeId> found;
  for (const auto& [id, edge] : entities.edges) {
    const auto walked = walks.find(id);
    const bool is_balanced = walked == walks.end() || walked->second.balance() == 0;
    const bool is_open = edge.faces.size() < 2 || (edge.faces.size() != 2 && !is_balanced);
    if (is_open || (edge.faces.size() > 2 && !faces_take_turns(entities, id))) found.push_back(id);
  }
  return found;
}

std::optional<FaceId> thinnest_open_sliver(const Entities& entities) {
  std::vector<FaceId> open;
  for (const EdgeId id : open_or_folded_edges(entities)) append_ids(open, entities.edges.at(id).faces);
  std::optional<FaceId> thinnest;
  double least_width = kInfinity;
  for (const FaceId id : sorted_unique(std::move(open))) {
    const FacePolygon polygon = face_polygon_of(entities, entities.faces.at(id));
    const double width = mean_width(polygon);
    if ((polygon.area() < kMaxSliverArea || width < kMaxSliverWidth) && width < least_width) {
      thinnest = id;
      least_width = width;
    }
  }
  return thinnest;
}

/// The uses that edges walked more often one way than the other lack, by the vertex where they would start.
using MissingUses = std::map<VertexId, std::vector<EdgeUse>>;

MissingUses missing_uses(const Entities& entities) {
  auto walks = edge_walks(entities);
  MissingUses missing;
  for (const auto& [id, face] : entities.faces) {
    for_each_use(face, [&](EdgeUse use) {
      EdgeWalks& lacking = walks.at(use.edge);
      if (lacking.balance() == 0) return;
      const EdgeUse partner{use.edge, lacking.balance() > 0};
      --(partner.reversed ? lacking.forward : lacking.backward);
      missing[partner.start(entities.edges.at(use.edge))].push_back(partner);
    });
  }
  return missing;
}

/// Takes missing uses out, from the lowest vertex on, until they lead back to it; none when they never do.
std::optional<Loop> trace_gap(const Entities& entities, MissingUses& missing) {
  const VertexId start = missing.begin()->first;
  Loop loop;
  for (auto here = missing.begin(); here != missing.end() && loop.size() < kMaxGapSides;) {
    loop.push_back(here->second.back());
    here->second.pop_back();
    if (here->second.empty()) missing.erase(here);
    const VertexId next = loop.back().end(entities.edges.at(loop.back().edge));
    if (next == start) return loop;
    here = missing.find(next);
  }
  return std::nullopt;
}

void cap_if_thin(Entities& entities, Loop gap) {
  const FacePolygon outline{.outer = loop_points(entities, gap)};
  const auto plane = polygon_normal(outline.outer);
  if (!plane || !(mean_width(outline) < kMaxGapWidth)) return;
  const FaceAttrs attrs = entities.faces.at(entities.edges.at(gap.front().edge).faces.front()).attrs;
  const std::vector<VertexId> corners = loop_vertices(entities, gap);
  if (keep_face_if_valid(entities, insert_face(entities, std::move(gap), {}, *plane, attrs))) return;
  // A gap between faces that meet at an angle is folded.
  (void)add_flat_triangles(entities, {&corners, 1}, plane->normal, attrs);
}

}  // namespace

void erase_faceless_edges(Entities& entities) {
  const std::vector<EdgeId> faceless = edges_where(entities, [](const Edge& edge) { return edge.faces.empty(); });
  QM_CHECK(erase_edges(entities, faceless).has_value());
}

void merge_coplanar_faces(Entities& entities) {
  bool merged = true;
  std::vector<EdgeId> kept_bent_apart;
  for (int round = 0; round < kMaxMergeRounds && std::exchange(merged, false); ++round) {
    std::vector<EdgeId> mergeable;
    kept_bent_apart.clear();
    for (const auto& [id, edge] : entities.edges) {
      const Joining joining = joining_across(entities, edge);
      if (joining == Joining::Joined) mergeable.push_back(id);
      if (joining == Joining::KeptBentApart) kept_bent_apart.push_back(id);
    }
    for (const EdgeId id : mergeable) merged |= merge_across(entities, id);
  }
  // Faces kept apart for a bend show as one face, as a parting does, once no merge changes them any more.
  if (merged) return;
  for (const EdgeId id : kept_bent_apart) {
    EdgeAttrs& attrs = entities.edges.at_mut(id).attrs;
    attrs.soft = true;
    attrs.smooth = true;
  }
}

void split_faces_at_open_edges(Entities& entities) {
  const std::vector<EdgeId> open = edges_where(entities, has_odd_faces);
  if (open.size() > kMaxOpenEdgesToSplitAt) return;
  for (const EdgeId edge : open) {
    const auto [a, b] = edge_points(entities, edge).value();
    for (const FaceId face : index_query_box(entities, aabb_of(a, b), kTolerance)) {
      if (split_face_along(entities, face, edge)) break;
    }
  }
}

void remove_open_slivers(Entities& entities) {
  for (int removed = 0; removed < kMaxSliversRemoved; ++removed) {
    const auto sliver = thinnest_open_sliver(entities);
    if (!sliver) return;
    remove_face(entities, *sliver);
    erase_faceless_edges(entities);
  }
}

void cap_thin_gaps(Entities& entities) {
  for (MissingUses missing = missing_uses(entities); !missing.empty();) {
    if (auto gap = trace_gap(entities, missing)) cap_if_thin(entities, *std::move(gap));
  }
}

ModelResult<> add_flat_triangles(Entities& entities, std::span<const std::vector<VertexId>> loops, const Vec3& normal,
                                 const FaceAttrs& attrs, const std::function<bool(const Loop&)>& settled) {
  if (loops.empty()) return {};
  std::vector<VertexId> corners;
  std::vector<std::vector<Vec3>> points;
  for (const std::vector<VertexId>& loop : loops) {
    corners.insert(corners.end(), loop.begin(), loop.end());
    points.emplace_back();
    for (const VertexId vertex : loop) points.back().push_back(entities.vertices.at(vertex).position);
  }
  const auto triangles = triangulate_polygon(points.front(), std::span(points).subspan(1), normal);
  if (!triangles) return {};
  for (const TriangleIndices& triangle : *triangles) {
    Loop uses;
    std::vector<Vec3> at;
    for (std::size_t i = 0; i < 3; ++i) {
      QM_TRY(require_room(entities));
      const VertexId from = corners[triangle[i]];
      const VertexId to = corners[triangle[(i + 1) % 3]];
      const std::optional<EdgeId> known = edge_between(entities, from, to);
      const EdgeId edge = known ? *known : QM_TRY(add_edge_between(entities, from, to));
      uses.push_back(use_from(entities, edge, from));
      at.push_back(entities.vertices.at(from).position);
    }
    if (settled && settled(uses)) continue;
    const auto plane = polygon_normal(at);
    if (plane && dot(plane->normal, normal) > 0) {
      keep_face_if_valid(entities, insert_face(entities, std::move(uses), {}, *plane, attrs));
    }
  }
  return {};
}

void copy_edge_flags(Entities& entities, std::span<const SolidEdge> marked) {
  if (marked.empty()) return;
  std::vector<Aabb> boxes;
  for (const SolidEdge& edge : marked) boxes.push_back(aabb_of(edge.ends.a, edge.ends.b).grown(kTolerance));
  const BoxTree tree(boxes);
  for (const EdgeId id : entities.edges.ids()) {
    const auto [a, b] = edge_points(entities, id).value();
    const Aabb span = aabb_of(a, b);
    for (const std::uint32_t index : tree.find_where([&](const Aabb& box) { return box.contains(span); })) {
      const auto& [flags, ends] = marked[index];
      if (!point_near_segment(a, ends.a, ends.b, kTolerance) || !point_near_segment(b, ends.a, ends.b, kTolerance)) {
        continue;
      }
      EdgeAttrs& attrs = entities.edges.at_mut(id).attrs;
      attrs.soft = flags.soft;
      attrs.smooth = flags.smooth;
      attrs.hidden = flags.hidden;
      break;
    }
  }
}

}  // namespace qm
