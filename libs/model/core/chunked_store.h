#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/check.h"
#include "model/core/chunk_memory.h"
#include "model/core/chunk_tree.h"

namespace qm {

/// An ordered map from ids to records whose copies cost nothing: they share their records until one of them writes.
/// Comparing two copies, or listing what differs, costs only as much as they differ.
///
/// Any write to a store may move its other records, and so ends all pointers into it and all loops over it.
/// To write while walking, walk `ids()` or a copy of the store.
template <class Key, class Record>
class ChunkedStore {
  struct Chunk;

 public:
  using key_type = Key;
  using mapped_type = Record;

  /// Walks in ascending id order: `for (const auto& [id, face] : entities.faces)`.
  class Iterator {
   public:
    using value_type = std::pair<Key, const Record&>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const ChunkTree& tree, std::uint64_t id) : tree_(&tree) { seek(id); }

    value_type operator*() const {
      const int slot = std::countr_zero(remaining_);
      return {Key{at_.first_id + slot}, as_chunk(at_.chunk)->record(slot)};
    }
    Iterator& operator++() {
      remaining_ &= remaining_ - 1;
      if (remaining_ == 0) seek_next_chunk();
      return *this;
    }
    Iterator operator++(int) { return std::exchange(*this, ++Iterator(*this)); }
    bool operator==(const Iterator& other) const {
      return remaining_ == other.remaining_ && (remaining_ == 0 || at_.chunk == other.at_.chunk);
    }

    // An iterator is also the range from itself to the end of its store.
    Iterator begin() const { return *this; }
    Iterator end() const { return {}; }

   private:
    void seek(std::uint64_t id) {
      at_ = tree_->first_from(id);
      if (!at_.chunk) return;
      remaining_ = at_.chunk->used & (id > at_.first_id ? ~0u << ChunkTree::slot_of(id) : ~0u);
      if (remaining_ == 0) seek_next_chunk();
    }
    void seek_next_chunk() {
      const std::uint64_t next = at_.first_id + ChunkTree::kWidth;
      if (next > at_.first_id) seek(next);
    }

    const ChunkTree* tree_ = nullptr;
    ChunkTree::Position at_;
    std::uint32_t remaining_ = 0;
  };

  /// Records gathered apart from any store, on any thread, and then put into one at once, as `insert` would put them
  /// one by one in the order they came. While their ids ascend they are laid out in chunks as they come; from the
  /// first that does not, they are kept in a list.
  class Batch {
   public:
    void add(Key id, Record record) {
      if (loose_.empty() && (chunks_.empty() || id.value > last_id_)) {
        const unsigned slot = ChunkTree::slot_of(id.value);
        const std::uint64_t first_id = id.value - slot;
        if (chunks_.empty() || chunks_.back().first_id != first_id) {
          if (!chunks_.empty()) chunks_.back().chunk->records.shrink_to_fit();
          chunks_.push_back({first_id, std::make_unique<Chunk>()});
          chunks_.back().chunk->records.reserve(ChunkTree::kWidth - slot);
        }
        chunks_.back().chunk->add(slot, std::move(record));
        last_id_ = id.value;
      } else {
        loose_.emplace_back(id, std::move(record));
      }
    }

   private:
    friend class ChunkedStore;
    struct Laid {
      std::uint64_t first_id;
      std::unique_ptr<Chunk> chunk;
    };

    std::vector<Laid> chunks_;
    std::uint64_t last_id_ = 0;
    std::vector<std::pair<Key, Record>> loose_;
  };

  ChunkedStore() = default;
  ChunkedStore(const ChunkedStore&) = default;
  ChunkedStore(ChunkedStore&& other) noexcept
      : tree_(std::move(other.tree_)), size_(std::exchange(other.size_, 0)), filling_(other.filling_) {}
  ChunkedStore& operator=(ChunkedStore other) noexcept {
    tree_ = std::move(other.tree_);
    size_ = other.size_;
    filling_ = other.filling_;
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool contains(Key id) const { return get(id) != nullptr; }

  /// The record, or null.
  const Record* get(Key id) const { return find_in(tree_.find(id.value), ChunkTree::slot_of(id.value)); }

  /// The record of an id that is known to be there.
  const Record& at(Key id) const {
    const Record* record = get(id);
    QM_CHECK(record != nullptr);
    return *record;
  }

  Iterator begin() const { return {tree_, 0}; }
  Iterator end() const { return {}; }

  /// The records with ids from `first` up: what was made since a remembered value of the id counter.
  Iterator from(Key first) const { return {tree_, first.value}; }

  /// All ids, ascending.
  std::vector<Key> ids() const {
    std::vector<Key> all;
    all.reserve(size_);
    for (const auto& entry : *this) all.push_back(entry.first);
    return all;
  }

  /// The record for writing, or null.
  Record* get_mut(Key id) { return contains(id) ? &writable(id).record(ChunkTree::slot_of(id.value)) : nullptr; }

  /// The record of an id that is known to be there, for writing.
  Record& at_mut(Key id) {
    Record* record = get_mut(id);
    QM_CHECK(record != nullptr);
    return *record;
  }

  /// Stores `record` under `id`, in place of any record there.
  void insert(Key id, Record record) {
    const unsigned slot = ChunkTree::slot_of(id.value);
    const std::uint64_t first_id = id.value - slot;
    const bool opens_chunk = first_id > filling_ && !contains(id);
    if (opens_chunk) fill_from(first_id);
    Chunk& chunk = writable(id);
    // A chunk that new records open keeps room for every slot above, so that it is laid out once as it fills.
    if (opens_chunk) chunk.records.reserve(chunk.records.size() + ChunkTree::kWidth - slot);
    if (chunk.holds(slot)) {
      chunk.record(slot) = std::move(record);
    } else {
      chunk.add(slot, std::move(record));
      ++size_;
    }
  }

  /// Stores the records of `batch`, as `insert` would one by one in the order they were added. A chunk laid out in the
  /// batch is taken as it is where the store has none for its ids.
  void insert(Batch&& batch) {
    for (auto& [first_id, laid] : batch.chunks_) {
      Chunk& chunk = *laid;
      if (!tree_.adopt(first_id, &chunk)) {
        for (std::uint32_t slots = chunk.used; slots; slots &= slots - 1) {
          const int slot = std::countr_zero(slots);
          insert(Key{first_id + slot}, std::move(chunk.record(slot)));
        }
        continue;
      }
      static_cast<void>(laid.release());
      size_ += chunk.records.size();
      // As `insert` would have, the chunk keeps its room only when it is the highest so far.
      if (first_id > filling_) {
        fill_from(first_id);
      } else {
        chunk.records.shrink_to_fit();
      }
    }
    for (auto& [id, record] : batch.loose_) insert(id, std::move(record));
  }

  /// Takes the record out and returns it.
  std::optional<Record> remove(Key id) {
    if (!contains(id)) return std::nullopt;
    Chunk& chunk = writable(id);
    std::optional<Record> record = chunk.take(ChunkTree::slot_of(id.value));
    if (chunk.used == 0) tree_.drop(id.value);
    --size_;
    return record;
  }

  /// True when neither store has been written since one was copied from the other. Takes no time.
  bool shares_all_with(const ChunkedStore& other) const { return tree_.shares_all_with(other.tree_); }

  /// Calls `visit(id, before, now)` for each record that was added (`before` is null), removed (`now` is null) or
  /// changed since `earlier`, in ascending id order. `visit` must not write to either store.
  template <class Visit>
  void for_each_change(const ChunkedStore& earlier, Visit&& visit) const {
    visit_changes(earlier, [&](Key id, const Record* before, const Record* now) {
      visit(id, before, now);
      return true;
    });
  }

  /// The ids that `for_each_change` visits.
  std::vector<Key> changed_ids(const ChunkedStore& earlier) const {
    std::vector<Key> changed;
    for_each_change(earlier, [&](Key id, const Record*, const Record*) { changed.push_back(id); });
    return changed;
  }

  bool operator==(const ChunkedStore& other) const {
    return size_ == other.size_ && visit_changes(other, [](Key, const Record*, const Record*) { return false; });
  }

 private:
  /// Holds only the records it has, in the order of their arrival.
  struct Chunk final : ChunkTree::Node {
    std::array<std::uint8_t, ChunkTree::kWidth> places{};
    std::vector<Record, ChunkAllocator<Record>> records;

    Node* clone() const override { return new Chunk(*this); }
    bool holds(unsigned slot) const { return (used >> slot) & 1; }
    const Record& record(unsigned slot) const { return records[places[slot]]; }
    Record& record(unsigned slot) { return records[places[slot]]; }

    void add(unsigned slot, Record&& record) {
      constexpr std::size_t kGrowth = 4;
      if (records.size() == records.capacity()) records.reserve(records.size() + kGrowth);
      places[slot] = static_cast<std::uint8_t>(records.size());
      records.push_back(std::move(record));
      used |= 1u << slot;
    }

    Record take(unsigned slot) {
      const std::uint8_t freed = places[slot];
      Record taken = std::move(records[freed]);
      if (freed + 1u < records.size()) records[freed] = std::move(records.back());
      records.pop_back();
      for (std::uint8_t& place : places) place = place == records.size() ? freed : place;
      used &= ~(1u << slot);
      return taken;
    }
  };

  static const Chunk* as_chunk(const ChunkTree::Node* node) { return static_cast<const Chunk*>(node); }

  static const Record* find_in(const ChunkTree::Node* node, unsigned slot) {
    return node && as_chunk(node)->holds(slot) ? &as_chunk(node)->record(slot) : nullptr;
  }

  /// New records mostly come in ascending order, so the highest chunk that took one is full once one arrives beyond it:
  /// it gives back the room it kept for more, and the chunk at `first_id` is the one being filled.
  void fill_from(std::uint64_t first_id) {
    if (ChunkTree::Node* left = tree_.private_chunk(filling_)) static_cast<Chunk*>(left)->records.shrink_to_fit();
    filling_ = first_id;
  }

  Chunk& writable(Key id) {
    return static_cast<Chunk&>(tree_.writable(id.value, []() -> ChunkTree::Node* { return new Chunk; }));
  }

  /// Stops, and answers false, when `visit` does.
  template <class Visit>
  bool visit_changes(const ChunkedStore& earlier, const Visit& visit) const {
    const auto compare_chunks = [&](std::uint64_t first_id, const ChunkTree::Node* ours,
                                    const ChunkTree::Node* theirs) {
      for (std::uint32_t slots = (ours ? ours->used : 0) | (theirs ? theirs->used : 0); slots; slots &= slots - 1) {
        const int slot = std::countr_zero(slots);
        const Record* before = find_in(theirs, slot);
        const Record* now = find_in(ours, slot);
        if (before && now && *before == *now) continue;
        if (!visit(Key{first_id + slot}, before, now)) return false;
      }
      return true;
    };
    return shares_all_with(earlier) || tree_.visit_unshared(earlier.tree_, compare_chunks);
  }

  ChunkTree tree_;
  std::size_t size_ = 0;
  /// The first id of the highest chunk that has taken a new record.
  std::uint64_t filling_ = 0;
};

}  // namespace qm
