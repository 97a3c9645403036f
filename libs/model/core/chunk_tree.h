#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace qm {

/// The part of `ChunkedStore` that does not depend on the record type: a radix tree from ids to chunks of 32
/// consecutive ids. Copies share every node; a write copies only the shared nodes on the path to its chunk.
/// A shared node is never changed, so copies may be read on other threads while one of them is written.
class ChunkTree {
 public:
  static constexpr int kBits = 5;
  static constexpr unsigned kWidth = 1u << kBits;

  /// A chunk or a table of nodes, counted by the trees and tables that hold it.
  class Node {
   public:
    Node() = default;
    Node(const Node& other) : used(other.used) {}
    Node& operator=(const Node&) = delete;
    virtual ~Node() = default;
    virtual Node* clone() const = 0;

    /// One bit for each slot that holds something. No node in a tree is empty.
    std::uint32_t used = 0;

   private:
    friend class ChunkTree;
    std::atomic<std::uint32_t> holders_ = 1;
  };

  /// A chunk with the lowest id that it could hold.
  struct Position {
    const Node* chunk = nullptr;
    std::uint64_t first_id = 0;
  };

  /// Receives the chunks that two trees hold for the same ids, either of which may be null. False ends the walk.
  using PairVisitor = std::function<bool(std::uint64_t first_id, const Node* ours, const Node* theirs)>;

  static constexpr unsigned slot_of(std::uint64_t id, int level = 0) { return (id >> (kBits * level)) % kWidth; }

  ChunkTree() = default;
  ChunkTree(const ChunkTree& other) : root_(hold(other.root_)), height_(other.height_) {}
  ChunkTree(ChunkTree&& other) noexcept
      : root_(std::exchange(other.root_, nullptr)), height_(std::exchange(other.height_, 0)) {}
  ChunkTree& operator=(ChunkTree other) noexcept {
    std::swap(root_, other.root_);
    std::swap(height_, other.height_);
    return *this;
  }
  ~ChunkTree() { release(root_); }

  /// The chunk for `id`, or null.
  const Node* find(std::uint64_t id) const {
    if (!covers(id)) return nullptr;
    const Node* node = root_;
    for (int level = height_; level > 0 && node; --level) {
      node = static_cast<const Table*>(node)->children[slot_of(id, level)];
    }
    return node;
  }

  /// The chunk for `id` or else the next one above it; a null chunk when there is none.
  Position first_from(std::uint64_t id) const;

  /// The chunk for `id`, held by this tree alone. When there is none, `make_chunk` makes it.
  Node& writable(std::uint64_t id, Node* (*make_chunk)());

  /// Makes `chunk`, which nothing else holds, the chunk for `id` and returns true, where the tree has none; otherwise
  /// returns false and leaves it to the caller.
  bool adopt(std::uint64_t id, Node* chunk);

  /// The chunk for `id` when it and every table above it are held by this tree alone, or else null.
  Node* private_chunk(std::uint64_t id);

  /// Takes out the chunk for `id`, which `writable` has just returned and the caller has emptied.
  void drop(std::uint64_t id);

  bool shares_all_with(const ChunkTree& other) const { return root_ == other.root_; }

  /// Visits, in ascending order, the chunks that the two trees do not share. False when the visitor ended the walk.
  bool visit_unshared(const ChunkTree& other, const PairVisitor& visit) const;

 private:
  struct Table final : Node {
    Table() = default;
    Table(const Table& other);
    ~Table() override;
    Node* clone() const override { return new Table(*this); }

    std::array<Node*, kWidth> children{};
  };
  struct Subtree;

  bool covers(std::uint64_t id) const { return (id >> (kBits * height_)) < kWidth; }

  /// Where the chunk for `id` hangs, with every table above it made and held by this tree alone.
  Node*& place_of(std::uint64_t id);

  static Node* hold(Node* node);
  static void release(Node* node);
  static void make_private(Node*& node);
  static void drop(Node*& node, int level, std::uint64_t id);
  static Position first_from(const Node& node, int level, std::uint64_t first_id, std::uint64_t id);
  static bool visit_unshared(Subtree ours, Subtree theirs, int level, std::uint64_t first_id, const PairVisitor& visit);

  Node* root_ = nullptr;
  /// The number of tables above each chunk.
  int height_ = 0;
};

}  // namespace qm
