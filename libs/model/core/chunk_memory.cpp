#include "model/core/chunk_memory.h"

#include <array>
#include <new>

#include "base/address_sanitizer.h"
#include "base/pool_idle.h"

namespace qm {
namespace {

/// Blocks up to this size come from the allocator's per-thread cache anyway.
constexpr std::size_t kCachedByAllocator = 1024;
/// The largest block kept: a full chunk of the largest record.
constexpr std::size_t kLargestKept = 8192;
/// Kept sizes are told apart to this step, the allocator's own.
constexpr std::size_t kStep = 16;
constexpr std::size_t kSizes = (kLargestKept - kCachedByAllocator) / kStep;
/// The most that one thread keeps: more than an edit of a few thousand faces lets go.
constexpr std::size_t kMostKeptBytes = std::size_t{8} << 20;

// Under AddressSanitizer every block goes straight back to the allocator: its quarantine catches a record read after
// its chunk let it go, and its leak check sees every block, where the blocks kept by a thread that is still running
// at exit would be reported as lost.
constexpr bool kKeepsBlocks = !kUnderAddressSanitizer;

bool is_kept_size(std::size_t bytes) { return kKeepsBlocks && bytes > kCachedByAllocator && bytes <= kLargestKept; }

/// The slot of a kept size; every size within one step of the allocator shares it, and takes the slot's largest.
std::size_t slot_of(std::size_t bytes) { return (bytes - kCachedByAllocator - 1) / kStep; }
std::size_t slot_bytes(std::size_t slot) { return kCachedByAllocator + (slot + 1) * kStep; }

struct FreeBlock {
  FreeBlock* next;
};

/// Set once the thread's shelf is gone: what the thread frees after that goes straight back to the allocator.
thread_local bool shelf_closed = false;

/// The blocks that one thread has freed, a stack for each size, the last freed on top.
class Shelf {
 public:
  Shelf() = default;
  Shelf(const Shelf&) = delete;
  Shelf& operator=(const Shelf&) = delete;
  ~Shelf() {
    shelf_closed = true;
    empty();
  }

  void empty() {
    for (std::size_t slot = 0; slot < kSizes; ++slot) {
      while (void* block = take(slot)) ::operator delete(block);
    }
  }

  void* take(std::size_t slot) {
    FreeBlock* block = tops_[slot];
    if (!block) return nullptr;
    tops_[slot] = block->next;
    kept_bytes_ -= slot_bytes(slot);
    return block;
  }

  bool keep(void* memory, std::size_t slot) {
    const std::size_t bytes = slot_bytes(slot);
    if (kept_bytes_ + bytes > kMostKeptBytes) return false;
    auto* block = new (memory) FreeBlock{tops_[slot]};
    tops_[slot] = block;
    kept_bytes_ += bytes;
    return true;
  }

 private:
  std::array<FreeBlock*, kSizes> tops_{};
  std::size_t kept_bytes_ = 0;
};

Shelf* open_shelf() {
  if (shelf_closed) return nullptr;
  thread_local Shelf shelf;
  return &shelf;
}

/// Hands the blocks that the calling thread keeps back to the allocator.
void give_back_chunk_memory() {
  if (Shelf* shelf = open_shelf()) shelf->empty();
}

// A pool thread that has gone idle has no edit coming that would take its blocks again; kept, the blocks of the records
// it read or let go would stay with every thread of the pool, up to the bound each, for as long as the program runs.
// Where no block is kept there is nothing to give back, and the pool is left unwatched.
[[maybe_unused]] const bool pool_threads_give_back =
    kKeepsBlocks && (on_pool_thread_idle(&give_back_chunk_memory), true);

}  // namespace

void* take_chunk_memory(std::size_t bytes) {
  if (!is_kept_size(bytes)) return ::operator new(bytes);
  const std::size_t slot = slot_of(bytes);
  if (Shelf* shelf = open_shelf()) {
    if (void* block = shelf->take(slot)) return block;
  }
  return ::operator new(slot_bytes(slot));
}

void give_chunk_memory(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (is_kept_size(bytes)) {
    Shelf* shelf = open_shelf();
    if (shelf && shelf->keep(block, slot_of(bytes))) return;
  }
  ::operator delete(block);
}

}  // namespace qm
