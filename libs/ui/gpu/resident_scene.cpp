/*
 * Mirrors the meshes and placements of a scene in GPU buffers and sends as little as it can when
 * they change. `update` first tries to patch the existing slots; failing that, it counts the
 * meshes anew, uploads the arrivals and deals out the slots again. A slot is the index of a
 * placement's transform and flags, and the slots of one mesh are neighbours so that it can be
 * drawn as instances. `mark` then lays selection, hover and the open group over the unmarked
 * flags. It must follow `update`, because it relies on the slots and the list of touched slots
 * that `update` leaves behind.
 */
#include "ui/gpu/resident_scene.h"

#include <algorithm>
#include <cstddef>
#include <set>

#include "base/parallel.h"
#include "ui/gpu/shaders.h"

namespace qm::ui {
namespace {

using desktop::record_bytes;
using desktop::VertexStream;
using enum desktop::AttributeType;

// The flags of a placement.
constexpr std::uint32_t kFaded = 1;
// Set on the open placement itself, whose faces and lines are those that the selection bits
// describe.
constexpr std::uint32_t kOpen = 2;
constexpr std::uint32_t kAllSelected = 4;

/// Past one flag in so many, the flags are compared and sent whole.
constexpr std::size_t kMostFlagWrites = 16;

/// The first slot of a mesh whose placements have not been given theirs.
constexpr std::uint32_t kUnarranged = UINT32_MAX;

// The stride is 48 bytes: three rows of four floats, which advance once per instance.
const VertexStream kTransforms{
    VertexStream::Rate::PerInstance, sizeof(PlacementRows), {{Float, 4, 0}, {Float, 4, 16}, {Float, 4, 32}}};
const VertexStream kFlags{VertexStream::Rate::PerInstance, sizeof(std::uint32_t), {{Uint, 1, 0}}};
// The fourth component of the normal is filler. The two pairs of texture coordinates travel as one
// attribute of four floats, while the colours and tangents of front and back are separate
// attributes.
const VertexStream kVertices{VertexStream::Rate::PerVertex,
                             sizeof(FaceVertex),
                             {{Float, 3, offsetof(FaceVertex, position)},
                              {Snorm16, 4, offsetof(FaceVertex, normal)},
                              {Unorm8, 4, offsetof(FaceVertex, colours)},
                              {Unorm8, 4, offsetof(FaceVertex, colours) + sizeof(Rgba8)},
                              {Float, 4, offsetof(FaceVertex, uvs)},
                              {Snorm10, 4, offsetof(FaceVertex, tangents)},
                              {Snorm10, 4, offsetof(FaceVertex, tangents) + sizeof(std::uint32_t)},
                              {Uint, 1, offsetof(FaceVertex, item_and_flags)}}};

PlacementRows rows_of(const Mat4& transform) {
  PlacementRows rows;
  // Reads the matrix row by row: element 7 lands in row 1, column 3. The values are narrowed to
  // single precision.
  for (std::size_t i = 0; i < 12; ++i) rows[i / 4][i % 4] = static_cast<float>(transform.m[i]);
  return rows;
}

/// Calls `found(index)` for the faces or lines that were made from the entities `ids`.
template <class Item, class Id, class Ref>
void find_items(const std::vector<Item>& items, Id Ref::*id_of, const std::set<Id>& ids, auto found) {
  // Both sides must ascend by id, and items without a source must come last, or the binary search
  // is invalid. The search resumes where the last one stopped: among ids 2, 5, 9 the set {5, 7}
  // finds index 1 for 5, then stops at 9 and reports nothing for 7. If several items share an id,
  // the first is reported.
  auto next = items.begin();
  for (const Id id : ids) {
    next = std::partition_point(next, items.end(),
                                [&](const Item& item) { return item.source && (*item.source).*id_of < id; });
    if (next != items.end() && next->source && (*next->source).*id_of == id)
      found(static_cast<std::size_t>(next - items.begin()));
  }
}

/// One bit for each item, in whole texels.
std::vector<std::uint32_t> selection_bits(const RenderMesh& mesh, const EntitySet& selection) {
  // A texel holds four words, or 128 bits. Adding one after the division rounds up and leaves a
  // texel even for a mesh without items; 130 items take 8 words.
  std::vector<std::uint32_t> words(((mesh.faces.size() + mesh.lines.size()) / 128 + 1) * 4);
  // Item 37 is bit 5 of word 1.
  const auto set = [&](std::size_t item) { words[item / 32] |= 1u << item % 32; };
  find_items(mesh.faces, &FaceRef::face, selection.faces, set);
  find_items(mesh.lines, &EdgeRef::edge, selection.edges, [&](std::size_t line) { set(mesh.faces.size() + line); });
  return words;
}

}  // namespace

ResidentScene::ResidentScene() : face_layout_({kTransforms, kFlags, kVertices}), edge_layout_({kTransforms, kFlags}) {}

ResidentChanges ResidentScene::update(const DisplayScene& scene) {
  // The version is replaced whichever path follows. The first update has no earlier version and so
  // takes the full path.
  if (const auto seen = std::exchange(version_, scene.version())) {
    if (const auto changed = scene.changed_since(*seen)) {
      if (auto changes = update_in_place(scene, *changed)) return std::move(*changes);
    }
  }
  // The meshes go first, because arranging the placements needs the counts and the `placed_` list
  // made here.
  const bool exchanged = exchange_meshes(scene);
  arrange_placements(scene);
  // The assignment stands left of `||` so that it runs even when meshes were exchanged; the other
  // way round, the transforms would then not be sent.
  return {transform_buffer_.assign(record_bytes(transforms_)) || exchanged, std::nullopt};
}

// Nothing of the resident state is changed until the last `return std::nullopt` is past, so the
// caller can fall back to the full path. `changed` must name each placement once, or the count of
// those handed over would be wrong.
std::optional<ResidentChanges> ResidentScene::update_in_place(const DisplayScene& scene,
                                                              std::span<const std::size_t> changed) {
  const std::span<const ScenePlacement> placements = scene.placements();
  if (placements.size() != placed_.size()) return std::nullopt;

  // A mesh hands over its place only when all of its placements take one new mesh, which no other mesh hands it.
  struct Exchange {
    ResidentMesh* was;
    const std::shared_ptr<const RenderMesh>* now;
    std::uint32_t handed = 0;
    ResidentMesh* arrived = nullptr;
  };
  std::vector<Exchange> exchanges;
  for (const std::size_t i : changed) {
    ResidentMesh* was = placed_[i];
    const std::shared_ptr<const RenderMesh>& now = placements[i].mesh;
    if (was->mesh == now) continue;
    // A mesh that is already resident has its own run of slots, and joining another run to it
    // would need a new arrangement.
    if (residents_.contains(now.get())) return std::nullopt;
    auto exchange = std::ranges::find(exchanges, was, &Exchange::was);
    if (exchange == exchanges.end()) exchange = exchanges.insert(exchanges.end(), {was, &now});
    if (*exchange->now != now) return std::nullopt;
    ++exchange->handed;
  }
  std::ranges::sort(exchanges, {}, [](const Exchange& exchange) { return exchange.was->order; });
  for (std::size_t k = 0; k < exchanges.size(); ++k) {
    // If two of a mesh's three placements change to another mesh, the third still shows the old
    // one, and the run of slots would have to be split.
    if (exchanges[k].handed != exchanges[k].was->placements.count) return std::nullopt;
    for (std::size_t j = 0; j < k; ++j) {
      if (*exchanges[j].now == *exchanges[k].now) return std::nullopt;
    }
  }

  ResidentChanges changes{!exchanges.empty(), std::vector<std::size_t>()};
  std::vector<ResidentMesh*> arrivals;
  for (Exchange& exchange : exchanges) {
    ResidentMesh& was = *exchange.was;
    vertices_.remove(was.vertices);
    indices_.remove(was.indices);
    edges_.remove(was.edges);
    // Inserting into an unordered map leaves references to its elements valid, so `was` and the
    // pointers in `placed_` survive this.
    ResidentMesh& now = residents_[exchange.now->get()];
    now.mesh = *exchange.now;
    // The newcomer inherits the slots and the place in the order, which is why `slots_` needs no
    // change.
    now.placements = was.placements;
    now.order = was.order;
    in_order_[now.order] = &now;
    arrivals.push_back(exchange.arrived = &now);
    changes.in_place->push_back(now.order);
  }
  // Has to precede the erasure below, since `placed_` still points at the entries about to go.
  for (const std::size_t i : changed) {
    const auto exchange = std::ranges::find(exchanges, placed_[i], &Exchange::was);
    if (exchange != exchanges.end()) placed_[i] = exchange->arrived;
  }
  for (const Exchange& exchange : exchanges) residents_.erase(exchange.was->mesh.get());
  upload(arrivals);

  for (const std::size_t i : changed) {
    const std::uint32_t slot = slots_[i];
    transforms_[slot] = rows_of(placements[i].transform);
    unmarked_flags_[slot] = placements[i].faded ? kFaded : 0;
    // Listing the slot makes the next `mark` restore it from the unmarked flags and send it.
    marked_.push_back(slot);
    if (transform_buffer_.replace(slot * sizeof(PlacementRows), record_bytes(std::span(&transforms_[slot], 1)))) {
      changes.moved = true;
      changes.in_place->push_back(placed_[i]->order);
    }
  }
  // A place is pushed once per exchange and once per moved placement, so 4, 1, 4 has to become 1,
  // 4.
  std::ranges::sort(*changes.in_place);
  const auto [end, last] = std::ranges::unique(*changes.in_place);
  changes.in_place->erase(end, last);
  return changes;
}

bool ResidentScene::exchange_meshes(const DisplayScene& scene) {
  // The counts start from zero here, so a mesh that no placement claims in the loop below is
  // recognised by its zero and removed.
  for (auto& [mesh, resident] : residents_) resident.placements = {};
  std::vector<ResidentMesh*> arrivals;
  placed_.clear();
  for (const ScenePlacement& placement : scene.placements()) {
    ResidentMesh& resident = residents_[placement.mesh.get()];
    placed_.push_back(&resident);
    // The first placement of a mesh flags its range, which tells `arrange_placements` that it
    // still needs slots.
    if (resident.placements.count++ == 0) resident.placements.first = kUnarranged;
    if (resident.mesh) continue;
    resident.mesh = placement.mesh;
    arrivals.push_back(&resident);
  }
  const std::size_t departures = std::erase_if(residents_, [&](const auto& entry) {
    const ResidentMesh& resident = entry.second;
    if (resident.placements.count > 0) return false;
    vertices_.remove(resident.vertices);
    indices_.remove(resident.indices);
    edges_.remove(resident.edges);
    return true;
  });
  upload(arrivals);
  return departures > 0 || !arrivals.empty();
}

void ResidentScene::upload(std::span<ResidentMesh* const> arrivals) {
  std::vector<PackedMesh> packed(arrivals.size());
  // Packing is spread over threads because each mesh writes to its own element; the arenas are
  // shared and are filled one mesh at a time below.
  parallel_for(arrivals.size(), [&](std::size_t i) { packed[i] = pack_mesh(*arrivals[i]->mesh); });
  const auto total = [&](auto list) {
    std::size_t count = 0;
    for (const PackedMesh& mesh : packed) count += (mesh.*list).size();
    return count;
  };
  // The arenas learn the totals of the whole batch before the first mesh is added.
  vertices_.expect(total(&PackedMesh::vertices));
  indices_.expect(total(&PackedMesh::indices));
  edges_.expect(total(&PackedMesh::edges));
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    ResidentMesh& resident = *arrivals[i];
    resident.vertices = vertices_.add(record_bytes(packed[i].vertices));
    resident.indices = indices_.add(record_bytes(packed[i].indices));
    resident.edges = edges_.add(record_bytes(packed[i].edges));
    resident.cut_lines = packed[i].cut_lines;
    resident.runs = std::move(packed[i].runs);
  }
}

void ResidentScene::arrange_placements(const DisplayScene& scene) {
  in_order_.clear();
  slots_.clear();
  transforms_.resize(scene.placements().size());
  unmarked_flags_.resize(scene.placements().size());
  flags_listed_ = false;
  // The meshes take their runs of slots in the order in which they first appear; each count then starts again from
  // nothing and gives the next slot of its run.
  std::uint32_t taken = 0;
  for (ResidentMesh* resident : placed_) {
    RecordRange& placements = resident->placements;
    if (placements.first != kUnarranged) continue;
    // The inner exchange yields the count and zeroes it; the outer one yields the old `taken` and
    // advances it. For placements of meshes A, B, A, mesh A starts at 0 and B at 2, and the second
    // A is skipped because its range is already set.
    placements.first = std::exchange(taken, taken + std::exchange(placements.count, 0));
    resident->order = in_order_.size();
    in_order_.push_back(resident);
  }
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    RecordRange& placements = placed_[i]->placements;
    // Counting up again restores the count that was zeroed above. The placements A, B, A get slots
    // 0, 2, 1.
    const std::uint32_t slot = slots_.emplace_back(placements.first + placements.count++);
    const ScenePlacement& placement = scene.placements()[i];
    transforms_[slot] = rows_of(placement.transform);
    unmarked_flags_[slot] = placement.faded ? kFaded : 0;
  }
}

void ResidentScene::mark(const DisplayScene& scene, const InstancePath& edit_path, const EntitySet& selection,
                         const std::optional<HoverHighlight>& hover) {
  // The marks of the last time are taken back, so that a mark costs what it marks.
  const std::vector<std::uint32_t> unmarked = std::exchange(marked_, {});
  // Placements arranged anew start from their unmarked flags; the slots marked before may no longer exist.
  if (!flags_listed_) {
    flags_ = unmarked_flags_;
  } else {
    for (const std::uint32_t slot : unmarked) flags_[slot] = unmarked_flags_[slot];
  }
  const auto flags_of = [&](const ScenePlacement& placement) -> std::uint32_t& {
    // The index comes from the address, so the placement must be an element of
    // `scene.placements()` and not a copy.
    const std::uint32_t slot = slots_[static_cast<std::size_t>(&placement - scene.placements().data())];
    marked_.push_back(slot);
    return flags_[slot];
  };

  hovered_item_ = UINT32_MAX;
  const auto open = scene.within(edit_path);
  // The first placement found may lie deeper than the edit path. Then no slot is marked open, and
  // the selection buffer keeps its old bits.
  if (!open.empty() && open.front().path == edit_path) {
    flags_of(open.front()) |= kOpen;
    const RenderMesh& mesh = *open.front().mesh;
    selection_buffer_.assign(record_bytes(selection_bits(mesh, selection)));
    if (hover && hover->path == edit_path) {
      // A set of one id lets the same search serve. If the mesh lacks the face, the item stays at
      // UINT32_MAX.
      find_items(mesh.faces, &FaceRef::face, std::set{hover->face},
                 [&](std::size_t item) { hovered_item_ = static_cast<std::uint32_t>(item); });
    }
  }
  // A plant is mostly air, so its box alone would hardly tell which one is meant.
  InstancePath child = edit_path;
  child.emplace_back();
  for (const InstanceId id : selection.instances) {
    child.back() = id;
    for (const ScenePlacement& placement : scene.within(child))
      flags_of(placement) |= placement.plant ? kAllSelected : 0;
  }
  // Slots unmarked and slots marked both count, as both have to be sent. With 1600 flags, more
  // than 100 such slots send the whole list; with fewer than 16 flags, a single one does.
  if (!flags_listed_ || unmarked.size() + marked_.size() > flags_.size() / kMostFlagWrites) {
    flag_buffer_.assign(record_bytes(flags_));
  } else {
    for (const auto& slots : {unmarked, marked_}) {
      for (const std::uint32_t slot : slots) {
        flag_buffer_.replace(slot * sizeof(std::uint32_t), record_bytes(std::span(&flags_[slot], 1)));
      }
    }
  }
  // Set last, because the choice above still needs to know whether the slots were new.
  flags_listed_ = true;
}

void ResidentScene::bind_faces() const {
  // The buffers are given in the order of the streams in `face_layout_`.
  face_layout_.bind({&transform_buffer_.buffer(), &flag_buffer_.buffer(), &vertices_.buffer()}, &indices_.buffer());
  selection_reader_.bind(kSelectionUnit, selection_buffer_.buffer());
}

void ResidentScene::bind_edges() const {
  // No stream steps per vertex here; the edge records are read through a texture unit instead.
  edge_layout_.bind({&transform_buffer_.buffer(), &flag_buffer_.buffer()});
  selection_reader_.bind(kSelectionUnit, selection_buffer_.buffer());
  edge_reader_.bind(kEdgesUnit, edges_.buffer());
}

}  // namespace qm::ui
