#include "infer/container_snaps.h"

#include <algorithm>
#include <set>

#include "base/parallel.h"
#include "geom/polygon.h"
#include "infer/curves.h"
#include "model/core/tags.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

template <class Key>
std::uint64_t block_of(Key id) {
  return id.value / SnapBlock::kIds;
}

/// The numbers of the blocks that hold an edge or a face, ascending.
std::vector<std::uint64_t> block_numbers(const Entities& entities) {
  std::set<std::uint64_t> numbers;
  const auto add_those_of = [&]<class Key, class Record>(const ChunkedStore<Key, Record>& store) {
    for (auto at = store.begin(); at != store.end();) {
      const std::uint64_t number = block_of((*at).first);
      numbers.insert(number);
      at = number == UINT64_MAX / SnapBlock::kIds ? store.end() : store.from(Key{(number + 1) * SnapBlock::kIds});
    }
  };
  add_those_of(entities.edges);
  add_those_of(entities.faces);
  return {numbers.begin(), numbers.end()};
}

/// The blocks with an edge or a face that is not as it was, be it only that a corner has moved.
std::set<std::uint64_t> changed_blocks(const Entities& now, const Entities& earlier) {
  std::set<std::uint64_t> changed;
  const auto add_edge = [&](EdgeId id, const Edge* edge) {
    changed.insert(block_of(id));
    if (!edge) return;
    for (const FaceId face : edge->faces) changed.insert(block_of(face));
  };
  now.vertices.for_each_change(earlier.vertices, [&](VertexId, const Vertex* before, const Vertex* vertex) {
    if (!vertex || (before && before->position == vertex->position)) return;
    for (const EdgeId edge : vertex->edges) add_edge(edge, now.edges.get(edge));
  });
  now.edges.for_each_change(earlier.edges, [&](EdgeId id, const Edge*, const Edge* edge) { add_edge(id, edge); });
  now.faces.for_each_change(earlier.faces, [&](FaceId id, const Face*, const Face*) { changed.insert(block_of(id)); });
  return changed;
}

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

SnapBlock::SnapBlock(std::uint64_t number, const Entities& entities, const Tags& tags, const OpeningMap& openings)
    : number(number) {
  const auto shows = [&](const auto& attrs) {
    const auto [entry, is_new] = shown_tags.try_emplace(attrs.tag);
    if (is_new) entry->second = tag_visible(tags, attrs.tag);
    return entry->second && !attrs.hidden;
  };
  for (const auto& [id, edge] : entities.edges.from(EdgeId{number * kIds})) {
    if (block_of(id) != number) break;
    if (!shows(edge.attrs)) continue;
    edges.push_back({id, {entities.vertices.at(edge.v[0]).position, entities.vertices.at(edge.v[1]).position}});
  }
  for (const auto& [id, face] : entities.faces.from(FaceId{number * kIds})) {
    if (block_of(id) != number) break;
    append_loop_centres(entities, face, loop_centres);
    if (shows(face.attrs)) faces.push_back(snap_face(entities, id, openings));
  }
  std::erase_if(faces, [](const SnapFace& face) { return face.triangles.empty(); });
  edge_tree = tree_over(edges, [](const SnapEdge& edge) { return aabb_of(edge.ends.a, edge.ends.b); });
  face_tree = tree_over(faces, [](const SnapFace& face) { return aabb_of(face.outer()); });
}

bool SnapBlock::agrees_with(const Tags& tags) const {
  return std::ranges::all_of(shown_tags,
                             [&](const auto& entry) { return tag_visible(tags, entry.first) == entry.second; });
}

ContainerSnaps::ContainerSnaps(const Entities& entities, const Tags& tags, OpeningMap openings,
                               const ContainerSnaps* earlier)
    : source_(entities), openings_(std::move(openings)) {
  const std::vector<std::uint64_t> numbers = block_numbers(entities);
  blocks.resize(numbers.size());
  if (earlier) take_over_blocks(*earlier, numbers, tags);
  parallel_for(numbers.size(), [&](std::size_t i) {
    if (!blocks[i]) blocks[i] = std::make_shared<const SnapBlock>(numbers[i], entities, tags, openings_);
  });

  std::vector<Vec3> loop_centres;
  for (const auto& block : blocks) {
    loop_centres.insert(loop_centres.end(), block->loop_centres.begin(), block->loop_centres.end());
    bounds.add(block->edge_tree.bounds());
    bounds.add(block->face_tree.bounds());
  }
  centres = curve_centres(entities, loop_centres);
  centre_tree = tree_over(centres, [](const Vec3& centre) { return aabb_of(centre, centre); });
  bounds.add(centre_tree.bounds());
}

void ContainerSnaps::take_over_blocks(const ContainerSnaps& earlier, std::span<const std::uint64_t> numbers,
                                      const Tags& tags) {
  std::set<std::uint64_t> changed = changed_blocks(source_, earlier.source_);
  if (openings_ != earlier.openings_) {
    for (const auto& [face, loops] : openings_) changed.insert(block_of(face));
    for (const auto& [face, loops] : earlier.openings_) changed.insert(block_of(face));
  }
  for (const auto& block : earlier.blocks) {
    if (changed.contains(block->number) || !block->agrees_with(tags)) continue;
    blocks.at(static_cast<std::size_t>(std::ranges::lower_bound(numbers, block->number) - numbers.begin())) = block;
  }
}

bool ContainerSnaps::describes(const Entities& entities, const Tags& tags, const OpeningMap& openings) const {
  return entities.vertices == source_.vertices && entities.edges == source_.edges && entities.faces == source_.faces &&
         entities.curves == source_.curves && openings == openings_ &&
         std::ranges::all_of(blocks, [&](const auto& block) { return block->agrees_with(tags); });
}

}  // namespace qm
