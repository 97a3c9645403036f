#include "model/core/record_blocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include <sys/mman.h>

#include "base/freed_memory.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QM_ADDRESS_SANITIZER 1
#endif

#ifdef QM_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace qm {
namespace {

/// A slab holds blocks of one size after its header and is found from any of its blocks by rounding down.
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;
/// Larger blocks (a chunk of 32 records of more than 256 bytes) come from the heap.
constexpr std::size_t kLargestPooled = std::size_t{8} << 10;
constexpr std::size_t kSizes = kLargestPooled / kRecordBlockAlignment;
/// Slabs are mapped this many at a time; pages that no slab has used yet cost only address space.
constexpr std::size_t kSlabsPerMapping = 256;

// Blocks that are free are marked unusable for the address checker, and slabs are roots for its leak search, since
// records in them hold the heap blocks of their lists.
void mark_free([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef QM_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(at, bytes);
#endif
}
void mark_used([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef QM_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
}

struct Slab {
  /// Neighbours in the list of slabs of the same size that have room.
  Slab* prev = nullptr;
  Slab* next = nullptr;
  /// Blocks given back, each holding the address of the next.
  void* freed = nullptr;
  /// Blocks handed out, and blocks ever taken from the slab's untouched end.
  std::uint32_t used = 0;
  std::uint32_t carved = 0;
  std::uint32_t capacity = 0;
  std::uint32_t block_bytes = 0;
};
constexpr std::size_t kHeaderBytes =
    (sizeof(Slab) + kRecordBlockAlignment - 1) / kRecordBlockAlignment * kRecordBlockAlignment;
static_assert(kHeaderBytes + kLargestPooled <= kSlabBytes);
static_assert(kRecordBlockAlignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

Slab* slab_of(void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{kSlabBytes - 1});
}

/// Where slabs come from and go back to once empty. Empty slabs are kept ready for the next use up to the bound of
/// the program's kept memory, as the heap keeps what it frees; beyond it, an empty slab's pages go back to the system.
class Slabs {
 public:
  Slabs() : ready_limit_(kept_freed_bytes() / kSlabBytes) {}

  Slab* take(std::size_t block_bytes) {
    std::byte* at = nullptr;
    {
      const std::lock_guard lock(mutex_);
      if (ready_) {
        at = reinterpret_cast<std::byte*>(std::exchange(ready_, ready_->next));
        --ready_count_;
      } else if (returned_) {
        at = reinterpret_cast<std::byte*>(std::exchange(returned_, returned_->next));
      } else {
        if (unused_ == end_) map_more();
        at = unused_;
        unused_ += kSlabBytes;
      }
    }
    mark_free(at + kHeaderBytes, kSlabBytes - kHeaderBytes);
    return new (at) Slab{.capacity = static_cast<std::uint32_t>((kSlabBytes - kHeaderBytes) / block_bytes),
                         .block_bytes = static_cast<std::uint32_t>(block_bytes)};
  }

  void give_back(Slab* slab) {
    mark_used(slab, kSlabBytes);
    const std::lock_guard lock(mutex_);
    if (ready_count_ < ready_limit_) {
      slab->next = std::exchange(ready_, slab);
      ++ready_count_;
      return;
    }
    // The pages come back zeroed when next touched; only the first, with the link, is touched before the slab's reuse.
    madvise(slab, kSlabBytes, MADV_DONTNEED);
    slab->next = std::exchange(returned_, slab);
  }

 private:
  void map_more() {
    // One slab more than asked, so that the start can be rounded to a slab's boundary; the ends outside go back.
    constexpr std::size_t kUsed = kSlabsPerMapping * kSlabBytes;
    constexpr std::size_t kMapped = kUsed + kSlabBytes;
    void* const mapped = mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t first = (start + kSlabBytes - 1) & ~std::uintptr_t{kSlabBytes - 1};
    const std::uintptr_t last = first + kUsed;
    if (first > start) munmap(mapped, first - start);
    if (start + kMapped > last) munmap(reinterpret_cast<void*>(last), start + kMapped - last);
#ifdef QM_ADDRESS_SANITIZER
    __lsan_register_root_region(reinterpret_cast<void*>(first), kUsed);
#endif
    unused_ = reinterpret_cast<std::byte*>(first);
    end_ = unused_ + kUsed;
  }

  const std::size_t ready_limit_;
  std::mutex mutex_;
  Slab* ready_ = nullptr;
  std::size_t ready_count_ = 0;
  Slab* returned_ = nullptr;
  std::byte* unused_ = nullptr;
  std::byte* end_ = nullptr;
};

/// The slabs of one block size that have room, most recently emptied first.
class SizeClass {
 public:
  /// Takes up to `count` blocks into `out`, the first of them at once and the rest while the slab in use has them.
  std::size_t allocate(std::size_t block_bytes, Slabs& slabs, void** out, std::size_t count) {
    const std::lock_guard lock(mutex_);
    std::size_t taken = 0;
    do {
      out[taken++] = take_one(block_bytes, slabs);
    } while (taken < count && with_room_);
    return taken;
  }

  void free(void* block, Slabs& slabs) {
    const std::lock_guard lock(mutex_);
    free_one(block, slabs);
  }

 private:
  void* take_one(std::size_t block_bytes, Slabs& slabs) {
    if (!with_room_) link(slabs.take(block_bytes));
    Slab& slab = *with_room_;
    std::byte* block = nullptr;
    if (slab.freed) {
      block = static_cast<std::byte*>(slab.freed);
      mark_used(block, slab.block_bytes);
      slab.freed = *reinterpret_cast<void**>(block);
    } else {
      block = reinterpret_cast<std::byte*>(&slab) + kHeaderBytes + std::size_t{slab.carved++} * slab.block_bytes;
      mark_used(block, slab.block_bytes);
    }
    if (++slab.used == slab.capacity) unlink(slab);
    return block;
  }

  void free_one(void* block, Slabs& slabs) {
    Slab* const slab = slab_of(block);
    // A block that a thread held may already be marked free.
    mark_used(block, slab->block_bytes);
    *static_cast<void**>(block) = slab->freed;
    slab->freed = block;
    mark_free(block, slab->block_bytes);
    if (slab->used-- == slab->capacity) link(slab);
    // An empty slab stays while it is the only one with room, so that a block taken and freed in turn costs no slab.
    if (slab->used == 0 && (slab->prev || slab->next)) {
      unlink(*slab);
      slabs.give_back(slab);
    }
  }

  void link(Slab* slab) {
    slab->prev = nullptr;
    slab->next = with_room_;
    if (with_room_) with_room_->prev = slab;
    with_room_ = slab;
  }
  void unlink(Slab& slab) {
    if (slab.prev) slab.prev->next = slab.next;
    if (slab.next) slab.next->prev = slab.prev;
    if (with_room_ == &slab) with_room_ = slab.next;
    slab.prev = slab.next = nullptr;
  }

  std::mutex mutex_;
  Slab* with_room_ = nullptr;
};

struct Pool {
  Slabs slabs;
  std::array<SizeClass, kSizes> sizes;
};

/// Never destroyed: records may be freed by the destructors of other statics.
Pool& pool() {
  static Pool& the_pool = *new Pool;
  return the_pool;
}

std::size_t size_index(std::size_t bytes) {
  return (std::max<std::size_t>(bytes, 1) + kRecordBlockAlignment - 1) / kRecordBlockAlignment - 1;
}

/// Set as a thread's blocks go back, for records that the destructors of statics and later thread-locals free.
thread_local bool thread_ended = false;

/// A few blocks of each size held by one thread, so that threads filling stores side by side take the sizes' locks
/// once for several blocks. What a thread holds when it ends goes back to the slabs.
class ThreadBlocks {
 public:
  static constexpr std::size_t kHeld = 8;

  ~ThreadBlocks() {
    thread_ended = true;
    for (std::size_t index = 0; index < kSizes; ++index) {
      for (; held_[index].count > 0; --held_[index].count) {
        pool().sizes[index].free(held_[index].blocks[held_[index].count - 1], pool().slabs);
      }
    }
  }

  void* allocate(std::size_t index) {
    Held& held = held_[index];
    if (held.count == 0) {
      held.count =
          pool().sizes[index].allocate((index + 1) * kRecordBlockAlignment, pool().slabs, held.blocks.data(), kHeld);
      // Handed out last first, so that a lone request gets the block the slab would have given.
      std::reverse(held.blocks.begin(), held.blocks.begin() + static_cast<std::ptrdiff_t>(held.count));
    }
    return held.blocks[--held.count];
  }

  void free(void* block, std::size_t index) {
    Held& held = held_[index];
    if (held.count == kHeld) {
      pool().sizes[index].free(block, pool().slabs);
      return;
    }
    mark_free(block, (index + 1) * kRecordBlockAlignment);
    held.blocks[held.count++] = block;
  }

 private:
  struct Held {
    std::array<void*, kHeld> blocks{};
    std::size_t count = 0;
  };
  std::array<Held, kSizes> held_{};
};

ThreadBlocks* thread_blocks() {
  thread_local ThreadBlocks blocks;
  return thread_ended ? nullptr : &blocks;
}

}  // namespace

void* allocate_record_block(std::size_t bytes) {
  if (bytes > kLargestPooled) return ::operator new(bytes);
  const std::size_t index = size_index(bytes);
  void* block = nullptr;
  if (ThreadBlocks* const held = thread_blocks()) {
    block = held->allocate(index);
  } else {
    pool().sizes[index].allocate((index + 1) * kRecordBlockAlignment, pool().slabs, &block, 1);
  }
  mark_used(block, (index + 1) * kRecordBlockAlignment);
  return block;
}

void free_record_block(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargestPooled) return ::operator delete(block, bytes);
  if (ThreadBlocks* const held = thread_blocks()) {
    held->free(block, size_index(bytes));
  } else {
    pool().sizes[size_index(bytes)].free(block, pool().slabs);
  }
}

}  // namespace qm
