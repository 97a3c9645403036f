/*
 * Finds, copies and compares the shared nodes of a radix tree that uses five bits of the id per
 * level. Writers go through place_of, which makes the path private from the root down; readers
 * follow pointers without changing any count. A chunk taken out with drop must first have been
 * reached through writable, since drop edits the tables in place. Comparison skips a subtree as
 * soon as both trees point to the same node.
 */
#include "model/core/chunk_tree.h"

#include <algorithm>

namespace qm {
namespace {

// At level 1 a slot spans 32 ids and at level 2 it spans 1024, so slot 3 at level 1 under first id
// 0 starts at 96.
std::uint64_t first_id_of_slot(std::uint64_t first_id, unsigned slot, int level) {
  return first_id + (std::uint64_t{slot} << (ChunkTree::kBits * level));
}

}  // namespace

/// A node seen from a level at or above its own, as if it hung under the first slot of taller tables.
struct ChunkTree::Subtree {
  const Node* node = nullptr;
  int height = 0;

  Subtree child(unsigned slot, int level) const {
    // A tree of height 1 seen from level 2 appears whole under slot 0, with slots 1 to 31 empty.
    if (!node || height < level) return slot == 0 ? *this : Subtree{};
    return {static_cast<const Table*>(node)->children[slot], height - 1};
  }
};

// The copy starts with one holder of its own, and every child gains one.
ChunkTree::Table::Table(const Table& other) : Node(other), children(other.children) {
  for (Node* child : children) hold(child);
}

ChunkTree::Table::~Table() {
  for (Node* child : children) release(child);
}

ChunkTree::Node* ChunkTree::hold(Node* node) {
  if (node) node->holders_.fetch_add(1, std::memory_order_relaxed);
  return node;
}

void ChunkTree::release(Node* node) {
  // Acquire and release order make the other holders' last accesses happen before the deletion.
  if (node && node->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
}

void ChunkTree::make_private(Node*& node) {
  if (node->holders_.load(std::memory_order_acquire) > 1) release(std::exchange(node, node->clone()));
}

ChunkTree::Position ChunkTree::first_from(std::uint64_t id) const {
  return root_ && covers(id) ? first_from(*root_, height_, 0, id) : Position{};
}

ChunkTree::Position ChunkTree::first_from(const Node& node, int level, std::uint64_t first_id, std::uint64_t id) {
  if (level == 0) return {&node, first_id};
  const auto& children = static_cast<const Table&>(node).children;
  // Only the subtree that contains `id` starts part-way; those after it start at slot 0. The chunk
  // found may still hold only ids below `id`, which the caller must handle.
  for (unsigned slot = id > first_id ? slot_of(id, level) : 0; slot < kWidth; ++slot) {
    if (!children[slot]) continue;
    const Position found = first_from(*children[slot], level - 1, first_id_of_slot(first_id, slot, level), id);
    if (found.chunk) return found;
  }
  return {};
}

ChunkTree::Node*& ChunkTree::place_of(std::uint64_t id) {
  for (; !covers(id); ++height_) {
    if (!root_) continue;
    auto* taller = new Table;
    // The old root's hold passes to the new table, so no count changes.
    taller->children[0] = root_;
    taller->used = 1;
    root_ = taller;
  }
  Node** node = &root_;
  for (int level = height_; level > 0; --level) {
    if (!*node) *node = new Table;
    // Must run from the top down: cloning a table adds a holder to its children, which marks the
    // next one as shared in turn.
    make_private(*node);
    (*node)->used |= 1u << slot_of(id, level);
    node = &static_cast<Table*>(*node)->children[slot_of(id, level)];
  }
  return *node;
}

ChunkTree::Node& ChunkTree::writable(std::uint64_t id, Node* (*make_chunk)()) {
  Node*& node = place_of(id);
  if (!node) node = make_chunk();
  make_private(node);
  return *node;
}

bool ChunkTree::adopt(std::uint64_t id, Node* chunk) {
  Node*& node = place_of(id);
  if (node) return false;
  node = chunk;
  return true;
}

ChunkTree::Node* ChunkTree::private_chunk(std::uint64_t id) {
  if (!covers(id)) return nullptr;
  Node* node = root_;
  for (int level = height_; node; --level) {
    // A shared table shares everything below it, even a chunk whose own count is 1.
    if (node->holders_.load(std::memory_order_acquire) > 1) return nullptr;
    if (level == 0) return node;
    node = static_cast<Table*>(node)->children[slot_of(id, level)];
  }
  return nullptr;
}

void ChunkTree::drop(std::uint64_t id) { drop(root_, height_, id); }

void ChunkTree::drop(Node*& node, int level, std::uint64_t id) {
  if (level > 0) {
    Node*& child = static_cast<Table*>(node)->children[slot_of(id, level)];
    drop(child, level - 1, id);
    if (!child) node->used &= ~(1u << slot_of(id, level));
  }
  // Runs on the way back up, so tables left empty go too.
  if (node->used == 0) release(std::exchange(node, nullptr));
}

bool ChunkTree::visit_unshared(const ChunkTree& other, const PairVisitor& visit) const {
  return visit_unshared({root_, height_}, {other.root_, other.height_}, std::max(height_, other.height_), 0, visit);
}

bool ChunkTree::visit_unshared(Subtree ours, Subtree theirs, int level, std::uint64_t first_id,
                               const PairVisitor& visit) {
  if (ours.node == theirs.node) return true;
  if (level == 0) return visit(first_id, ours.node, theirs.node);
  for (unsigned slot = 0; slot < kWidth; ++slot) {
    const Subtree our_child = ours.child(slot, level);
    const Subtree their_child = theirs.child(slot, level);
    if (our_child.node == their_child.node) continue;
    if (!visit_unshared(our_child, their_child, level - 1, first_id_of_slot(first_id, slot, level), visit)) {
      return false;
    }
  }
  return true;
}

}  // namespace qm
