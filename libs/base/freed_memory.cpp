#include "base/freed_memory.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "base/address_sanitizer.h"
#include "base/pool_idle.h"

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

/// While memory is given back, a heap's top is shortened once it is longer than this, with no room kept above the
/// heap's last block in use.
constexpr std::size_t kTrimmedTopBytes = std::size_t{128} << 10;
constexpr std::size_t kTrimmedTopPad = 0;

/// A block this large, freed, has the allocator see whether the top of the heap it lies in can shrink: the only way
/// to reach the heaps of threads other than the first, which `malloc_trim` empties but does not shorten.
constexpr std::size_t kHeapProbeBytes = std::size_t{64} << 10;

/// The allocator lays each heap of a thread other than the first within a stretch of this size, aligned to it, so that
/// one probe in a stretch reaches that heap.
constexpr std::uintptr_t kHeapAlignment = std::uintptr_t{64} << 20;

/// What `keep_freed_memory` set the allocator to keep, or 0 where it kept its own settings.
std::atomic<std::size_t> kept_bytes = 0;

/// One block from the heap of each thread that has finished its work since memory was last given back; freeing them is
/// what shortens those heaps. `probe_round` counts the hand-backs, so that each thread leaves one block a round.
/// Never destroyed: a thread may leave its block while the program exits, after the reply that ends it.
std::mutex& probes_lock = *new std::mutex;
std::vector<void*>& heap_probes = *new std::vector<void*>;
std::atomic<unsigned> probe_round = 1;

}  // namespace

void leave_thread_heap() {
  if (kept_bytes.load(std::memory_order_relaxed) == 0) return;
  thread_local unsigned round_left = 0;
  const unsigned round = probe_round.load(std::memory_order_acquire);
  if (round_left == round) return;
  void* probe = std::malloc(kHeapProbeBytes);
  if (!probe) return;
  {
    const std::scoped_lock lock(probes_lock);
    round_left = round;
    // Threads that follow each other take the same heap, and each probe would hold the pages beneath it, which the
    // next thread's work then finds taken: a connection a request, say, would keep what its reply took until the
    // next hand-back.
    const auto heap_of = [](const void* block) { return reinterpret_cast<std::uintptr_t>(block) / kHeapAlignment; };
    if (std::ranges::none_of(heap_probes, [&](const void* left) { return heap_of(left) == heap_of(probe); })) {
      heap_probes.push_back(probe);
      return;
    }
  }
  std::free(probe);
}

void keep_freed_memory() {
  // Under AddressSanitizer its own allocator serves every block, and the blocks left for the hand-back by pool threads
  // still running at exit would be reported as lost.
  if constexpr (kUnderAddressSanitizer) return;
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
  kept_bytes.store(kept, std::memory_order_release);
  // The kept size is one for the whole program, but only the first thread's heap is trimmed on request; the pool's
  // threads, which read and render, would keep the tops of theirs for as long as the program runs.
  on_pool_thread_idle(&leave_thread_heap);
}

void open_thread_heap() {
  thread_local bool opened = false;
  if (opened || kept_bytes.load(std::memory_order_relaxed) == 0) return;
  opened = true;
  // Taken and given back at once, the block stays with the heap as free room, and no page of it is touched but its
  // first and last. The write keeps the compiler from leaving out the pair; where the room cannot be had, the heap
  // grows as it would have.
  void* block = ::operator new(kThreadHeapOpening, std::nothrow);
  if (!block) return;
  *static_cast<volatile char*>(block) = 0;
  ::operator delete(block);
}

void give_back_freed_memory() {
  std::vector<void*> probes;
  {
    const std::scoped_lock lock(probes_lock);
    probes.swap(heap_probes);
    probe_round.fetch_add(1, std::memory_order_acq_rel);
  }
  if (!probes.empty()) {
    // For as long as the probes take to free, each heap that one lies in is trimmed as if nothing were kept, and
    // without the room a heap grows by. A thread that frees meanwhile may trim its own too, which costs it no more
    // than clearing those pages again. A heap opened once stays open: shortened, it takes its pages in again without
    // opening them anew.
    const std::size_t kept = kept_bytes.load(std::memory_order_acquire);
    if (kept != 0) {
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimmedTopBytes));
      mallopt(M_TOP_PAD, static_cast<int>(kTrimmedTopPad));
    }
    for (void* probe : probes) std::free(probe);
    if (kept != 0) {
      mallopt(M_TOP_PAD, static_cast<int>(kHeapGrowth));
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept));
    }
  }
  malloc_trim(0);
}

}  // namespace qm
