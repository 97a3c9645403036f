#include "infer/container_snaps.h"

#include <algorithm>
#include <array>

#include "base/parallel.h"
#include "geom/polygon.h"
#include "infer/curves.h"
#include "model/core/tags.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// Smaller amounts of work are not worth sharing out between threads.
constexpr std::size_t kItemsPerTask = 512;

/// A face that cannot be cut into triangles comes back without any.
SnapFace snap_face(const Entities& entities, FaceId id, const OpeningMap& openings) {
  const Face& face = entities.faces.at(id);
  FacePoints loops = face_points(entities, face);
  if (const auto cut = openings.find(id); cut != openings.end()) {
    loops.holes.insert(loops.holes.end(), cut->second.begin(), cut->second.end());
  }
  auto triangles = triangulate_polygon(loops.outer, loops.holes, face.plane.normal);
  if (!triangles) return {id};
  return {id, polygon_points(loops.outer, loops.holes), loops.outer.size(), *std::move(triangles)};
}

template <class Item, class BoxOf>
BoxTree tree_over(const std::vector<Item>& items, BoxOf box_of) {
  std::vector<Aabb> boxes(items.size());
  std::ranges::transform(items, boxes.begin(), box_of);
  return BoxTree(boxes);
}

}  // namespace

ContainerSnaps::ContainerSnaps(const Entities& entities, const Tags& tags, OpeningMap openings)
    : source_(entities), openings_(std::move(openings)) {
  for (const auto& [id, edge] : entities.edges) shown_tags_.try_emplace(edge.attrs.tag);
  for (const auto& [id, face] : entities.faces) shown_tags_.try_emplace(face.attrs.tag);
  for (auto& [tag, shown] : shown_tags_) shown = tag_visible(tags, tag);

  constexpr std::array kJobs{&ContainerSnaps::index_faces, &ContainerSnaps::index_edges,
                             &ContainerSnaps::index_centres};
  if (entities.edges.size() > kItemsPerTask) {
    parallel_for(kJobs.size(), [&](std::size_t job) { (this->*kJobs[job])(); });
  } else {
    for (const auto job : kJobs) (this->*job)();
  }
  for (const BoxTree* tree : {&edge_tree, &face_tree, &centre_tree}) bounds.add(tree->bounds());
}

bool ContainerSnaps::describes(const Entities& entities, const Tags& tags, const OpeningMap& openings) const {
  const auto still_holds = [&](const auto& entry) { return tag_visible(tags, entry.first) == entry.second; };
  return entities.vertices == source_.vertices && entities.edges == source_.edges && entities.faces == source_.faces &&
         entities.curves == source_.curves && openings == openings_ && std::ranges::all_of(shown_tags_, still_holds);
}

void ContainerSnaps::index_edges() {
  edges.reserve(source_.edges.size());
  for (const auto& [id, edge] : source_.edges) {
    if (!shows(edge.attrs)) continue;
    edges.push_back({id, {source_.vertices.at(edge.v[0]).position, source_.vertices.at(edge.v[1]).position}});
  }
  edge_tree = tree_over(edges, [](const SnapEdge& edge) { return aabb_of(edge.ends.a, edge.ends.b); });
}

void ContainerSnaps::index_faces() {
  faces.reserve(source_.faces.size());
  for (const auto& [id, face] : source_.faces) {
    if (shows(face.attrs)) faces.push_back({id});
  }
  parallel_runs(faces.size(), kItemsPerTask, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) faces[i] = snap_face(source_, faces[i].id, openings_);
  });
  std::erase_if(faces, [](const SnapFace& face) { return face.triangles.empty(); });
  face_tree = tree_over(faces, [](const SnapFace& face) { return aabb_of(face.outer()); });
}

void ContainerSnaps::index_centres() {
  centres = curve_centres(source_);
  centre_tree = tree_over(centres, [](const Vec3& centre) { return aabb_of(centre, centre); });
}

}  // namespace qm
