#include "infer/container_snaps.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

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

/// Copies `from` into a vector that holds no more than it.
template <class Item>
std::vector<Item> exactly(const std::vector<Item>& from) {
  return {from.begin(), from.end()};
}

/// The lists of one block as they are gathered, reused by each block that a thread builds.
struct Gathered {
  std::vector<VertexId> vertices;
  std::vector<SnapEdge> edges;
  std::vector<SnapFace> faces;
  std::vector<std::pair<VertexId, VertexId>> edge_ends;
  std::vector<std::optional<VertexId>> corner_vertices;  ///< None for a corner that an opening adds.
  std::vector<Vec3> opening_corners;                     ///< In the order of those corners.
  std::vector<TriangleIndices> triangles;
  std::vector<Vec3> loop_centres;
  std::map<TagId, bool> shown_tags;
  std::vector<std::uint32_t> numbers;

  static constexpr std::size_t kKeptVertices = 4096;

  void clear() {
    vertices.clear();
    edges.clear();
    edge_ends.clear();
    faces.clear();
    corner_vertices.clear();
    opening_corners.clear();
    triangles.clear();
    loop_centres.clear();
    shown_tags.clear();
    numbers.clear();
  }
};

/// Appends the start of each use of the loop whose vertex is there, as the face's points list them.
void append_loop(const Entities& entities, const Loop& loop, std::vector<std::optional<VertexId>>& corners,
                 std::vector<Vec3>& points) {
  for (const EdgeUse use : loop) {
    const Edge* edge = entities.edges.get(use.edge);
    const Vertex* vertex = edge ? entities.vertices.get(use.start(*edge)) : nullptr;
    if (!vertex) continue;
    corners.push_back(use.start(*edge));
    points.push_back(vertex->position);
  }
}

/// Gathers the face's corners and triangles; false, with nothing gathered, for a face that cannot be cut into
/// triangles.
bool gather_face(const Entities& entities, FaceId id, const Face& face, const OpeningMap& openings, Gathered& into) {
  const std::size_t first_corner = into.corner_vertices.size();
  const std::size_t first_opening = into.opening_corners.size();
  const auto undo = [&] {
    into.corner_vertices.resize(first_corner);
    into.opening_corners.resize(first_opening);
    return false;
  };
  std::vector<Vec3> outer;
  outer.reserve(face.outer.size());
  append_loop(entities, face.outer, into.corner_vertices, outer);
  std::vector<std::vector<Vec3>> holes;
  for (const Loop& loop : face.inner) append_loop(entities, loop, into.corner_vertices, holes.emplace_back());
  if (const auto cut = openings.find(id); cut != openings.end()) {
    for (const auto& opening : cut->second) {
      holes.push_back(opening);
      into.corner_vertices.insert(into.corner_vertices.end(), opening.size(), std::nullopt);
      into.opening_corners.insert(into.opening_corners.end(), opening.begin(), opening.end());
    }
  }
  auto triangles = triangulate_polygon(outer, holes, face.plane.normal);
  if (!triangles || triangles->empty()) return undo();
  into.faces.push_back({id, static_cast<std::uint32_t>(first_corner), static_cast<std::uint32_t>(outer.size()),
                        static_cast<std::uint32_t>(into.corner_vertices.size() - first_corner),
                        static_cast<std::uint32_t>(into.triangles.size()),
                        static_cast<std::uint32_t>(triangles->size())});
  into.triangles.insert(into.triangles.end(), triangles->begin(), triangles->end());
  return true;
}

/// Numbers the vertices that a block names, each once and in id order: through a table where their ids lie close
/// together, as those drawn at one time do, and by searching them sorted elsewhere.
class VertexNumbers {
 public:
  /// Leaves `ids` sorted and each there once. `table` is room for the table.
  VertexNumbers(std::vector<VertexId>& ids, std::vector<std::uint32_t>& table) : table_(table) {
    if (ids.empty()) return;
    const auto [low, high] = std::ranges::minmax(ids);
    low_ = low.value;
    if (high.value - low.value >= kTableSpread * ids.size()) {
      std::ranges::sort(ids);
      ids.erase(std::ranges::unique(ids).begin(), ids.end());
      return;
    }
    tabled_ = true;
    table_.assign(high.value - low.value + 1, kAbsent);
    for (const VertexId id : ids) table_[id.value - low_] = 0;
    ids.clear();
    for (std::size_t i = 0; i < table_.size(); ++i) {
      if (table_[i] == kAbsent) continue;
      table_[i] = static_cast<std::uint32_t>(ids.size());
      ids.push_back(VertexId{low_ + i});
    }
  }

  /// The number of one of the ids, which `ids` lists as the constructor left them.
  std::uint32_t of(VertexId id, std::span<const VertexId> ids) const {
    if (tabled_) return table_[id.value - low_];
    return static_cast<std::uint32_t>(std::ranges::lower_bound(ids, id) - ids.begin());
  }

 private:
  /// A table is kept while it is at most this many times longer than the ids named, repeats and all.
  static constexpr std::uint64_t kTableSpread = 4;
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  std::vector<std::uint32_t>& table_;
  std::uint64_t low_ = 0;
  bool tabled_ = false;
};

template <class Item, class BoxOf>
BoxTree tree_over(std::span<const Item> items, BoxOf box_of) {
  std::vector<Aabb> boxes(items.size());
  std::ranges::transform(items, boxes.begin(), box_of);
  return BoxTree(boxes);
}

}  // namespace

template <class Item>
BoxTree SnapBlock::searchable(std::span<const Item> items, BoxOf<Item> box_of) {
  if (items.size() <= kScanned) {
    for_each_box(items, box_of, [&](std::uint32_t, const Aabb& box) { bounds_.add(box); });
    return {};
  }
  BoxTree tree = tree_over(items, [&](const Item& item) { return (this->*box_of)(item); });
  // A tree's box is that around the boxes it holds.
  bounds_.add(tree.bounds());
  return tree;
}

SnapBlock::SnapBlock(std::uint64_t number, const Entities& entities, const Tags& tags, const OpeningMap& openings)
    : number_(number) {
  // Kept for the next block, unless a large block has made it large.
  thread_local Gathered gathered;
  gathered.clear();
  const auto shows = [&](const auto& attrs) {
    const auto [entry, is_new] = gathered.shown_tags.try_emplace(attrs.tag);
    if (is_new) entry->second = tag_visible(tags, attrs.tag);
    return entry->second && !attrs.hidden;
  };
  for (const auto& [id, edge] : entities.edges.from(EdgeId{number * kIds})) {
    if (block_of(id) != number) break;
    if (!shows(edge.attrs)) continue;
    gathered.edges.push_back({id});
    gathered.edge_ends.emplace_back(edge.v[0], edge.v[1]);
    gathered.vertices.push_back(edge.v[0]);
    gathered.vertices.push_back(edge.v[1]);
  }
  for (const auto& [id, face] : entities.faces.from(FaceId{number * kIds})) {
    if (block_of(id) != number) break;
    append_loop_centres(entities, face, gathered.loop_centres);
    if (shows(face.attrs)) gather_face(entities, id, face, openings, gathered);
  }

  // The points: each vertex once, in id order, and then the corners of the openings.
  std::vector<VertexId>& vertices = gathered.vertices;
  for (const auto& vertex : gathered.corner_vertices) {
    if (vertex) vertices.push_back(*vertex);
  }
  const VertexNumbers numbers(vertices, gathered.numbers);
  points_.reserve(vertices.size() + gathered.opening_corners.size());
  for (const VertexId vertex : vertices) points_.push_back(entities.vertices.at(vertex).position);
  points_.insert(points_.end(), gathered.opening_corners.begin(), gathered.opening_corners.end());
  const auto point_of = [&](VertexId vertex) { return numbers.of(vertex, vertices); };

  edges_ = exactly(gathered.edges);
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    edges_[i].a = point_of(gathered.edge_ends[i].first);
    edges_[i].b = point_of(gathered.edge_ends[i].second);
  }
  faces_ = exactly(gathered.faces);
  corners_.reserve(gathered.corner_vertices.size());
  auto opening_point = static_cast<std::uint32_t>(vertices.size());
  for (const auto& vertex : gathered.corner_vertices) corners_.push_back(vertex ? point_of(*vertex) : opening_point++);
  triangles_ = exactly(gathered.triangles);
  loop_centres_ = exactly(gathered.loop_centres);
  shown_tags_.assign(gathered.shown_tags.begin(), gathered.shown_tags.end());

  edge_tree_ = searchable(edges(), &SnapBlock::edge_box);
  face_tree_ = searchable(faces(), &SnapBlock::face_box);
  if (gathered.numbers.capacity() > Gathered::kKeptVertices * 4 ||
      gathered.vertices.capacity() > Gathered::kKeptVertices)
    gathered = {};
}

Aabb SnapBlock::face_box(const SnapFace& face) const {
  Aabb box;
  for (std::uint32_t i = 0; i < face.outer_count; ++i) box.add(corner(face, i));
  return box;
}

bool SnapBlock::agrees_with(const Tags& tags) const {
  return std::ranges::all_of(shown_tags_,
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
    loop_centres.insert(loop_centres.end(), block->loop_centres().begin(), block->loop_centres().end());
    bounds.add(block->bounds());
  }
  centres = curve_centres(entities, loop_centres);
  centre_tree = tree_over(std::span<const Vec3>(centres), [](const Vec3& centre) { return aabb_of(centre, centre); });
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
    if (changed.contains(block->number()) || !block->agrees_with(tags)) continue;
    blocks.at(static_cast<std::size_t>(std::ranges::lower_bound(numbers, block->number()) - numbers.begin())) = block;
  }
}

bool ContainerSnaps::describes(const Entities& entities, const Tags& tags, const OpeningMap& openings) const {
  return entities.vertices == source_.vertices && entities.edges == source_.edges && entities.faces == source_.faces &&
         entities.curves == source_.curves && openings == openings_ &&
         std::ranges::all_of(blocks, [&](const auto& block) { return block->agrees_with(tags); });
}

}  // namespace qm
