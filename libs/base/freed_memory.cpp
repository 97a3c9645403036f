#include "base/freed_memory.h"

#include <algorithm>
#include <cstddef>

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
}

void give_back_freed_memory() { malloc_trim(0); }

}  // namespace qm
