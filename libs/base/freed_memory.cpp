#include "base/freed_memory.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>

#include <malloc.h>
#include <unistd.h>

namespace qm {
namespace {

/// The most freed memory kept, and at most this share of the machine's.
constexpr std::size_t kMaxKeptBytes = std::size_t{1} << 30;
constexpr std::size_t kKeptShareOfMemory = 8;

/// Blocks up to this size come from the memory that is kept; larger ones are mapped apart and given back when freed.
/// It is the largest that the allocator would reach by itself as it sees such blocks freed.
constexpr std::size_t kLargestKeptBlock = std::size_t{32} << 20;

/// How far a thread's heap is opened at once: a block that its heap serves, and that it keeps once it is freed.
constexpr std::size_t kThreadHeapOpening = kLargestKeptBlock - (std::size_t{1} << 20);

/// How much the first thread's heap grows by at least, each time it has to grow.
constexpr std::size_t kHeapGrowth = std::size_t{16} << 20;

std::atomic<bool> keeping = false;

}  // namespace

void keep_freed_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  std::size_t kept = kMaxKeptBytes;
  if (pages > 0 && page_size > 0) {
    kept = std::min(kept, static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size) / kKeptShareOfMemory);
  }
  // Fixing either setting stops the allocator from moving both by itself, so both are set.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestKeptBlock));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept));
  mallopt(M_TOP_PAD, static_cast<int>(kHeapGrowth));
  keeping.store(true, std::memory_order_relaxed);
}

void open_thread_heap() {
  thread_local bool opened = false;
  if (opened || !keeping.load(std::memory_order_relaxed)) return;
  opened = true;
  // Taken and given back at once, the block stays with the heap as free room, and no page of it is touched but its
  // first and last. The write keeps the compiler from leaving out the pair; where the room cannot be had, the heap
  // grows as it would have.
  void* block = ::operator new(kThreadHeapOpening, std::nothrow);
  if (!block) return;
  *static_cast<volatile char*>(block) = 0;
  ::operator delete(block);
}

void give_back_freed_memory() { malloc_trim(0); }

}  // namespace qm
