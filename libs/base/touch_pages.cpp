/*
 * Steers how the system backs ranges of memory, through `madvise` and by writing to pages. Advice
 * and touching cover only the whole large pages inside a range, releasing only the whole small
 * ones, so smaller ranges are left as they are.
 */
#include "base/touch_pages.h"

#include <cstdint>
#include <memory>

#include <sys/mman.h>

#include "base/parallel.h"

namespace qm {
namespace {

constexpr std::size_t kPageSize = std::size_t{4} << 10;
constexpr std::size_t kLargePageSize = std::size_t{2} << 20;

/// Narrows `memory` to the whole large pages within it; false if there are none.
bool large_pages_within(void*& memory, std::size_t& size) {
  // `std::align` moves `memory` up and takes the skipped bytes off `size`: 5 MiB starting 1 MiB
  // past a boundary become 4 MiB, two pages.
  if (!std::align(kLargePageSize, kLargePageSize, memory, size)) return false;
  size -= size % kLargePageSize;
  return size != 0;
}

}  // namespace

void advise_large_pages(void* memory, std::size_t size) {
  if (large_pages_within(memory, size)) madvise(memory, size, MADV_HUGEPAGE);
}

void release_pages(void* memory, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(memory);
  // Rounded inwards, since a page at either end may hold a neighbour's bytes, which would be lost.
  const std::uintptr_t first = (begin + kPageSize - 1) / kPageSize * kPageSize;
  const std::uintptr_t last = (begin + size) / kPageSize * kPageSize;
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void touch_pages(void* memory, std::size_t size) {
  if (!large_pages_within(memory, size)) return;
  madvise(memory, size, MADV_HUGEPAGE);  // only a hint
  parallel_runs(size, kLargePageSize, [memory](std::size_t begin, std::size_t end) {
    // `volatile` keeps the writes from being optimised away; the small step reaches every page
    // even if the hint was not followed.
    for (std::size_t at = begin; at < end; at += kPageSize) static_cast<volatile char*>(memory)[at] = 0;
  });
}

}  // namespace qm
