#pragma once

#include <cstddef>

namespace qm {

/// Memory for the records of a store's chunks. An edit copies the chunks it writes, and the copies go when its step
/// leaves the history, so blocks of the same few sizes are freed and taken again by the thousand. Those too large for
/// the allocator's own per-thread cache (a chunk's faces, edges or instances take one to seven kilobytes) are kept
/// here, on the thread that freed them and up to a bound, and handed out again before any other: from the general
/// heap, which a model of a million faces spreads over a gigabyte, each would cost a search and a cold cache line.
void* take_chunk_memory(std::size_t bytes);
void give_chunk_memory(void* block, std::size_t bytes) noexcept;

/// Serves a chunk's list of records from that memory.
template <class T>
struct ChunkAllocator {
  using value_type = T;

  ChunkAllocator() = default;
  template <class U>
  ChunkAllocator(const ChunkAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    return static_cast<T*>(take_chunk_memory(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { give_chunk_memory(block, count * sizeof(T)); }

  template <class U>
  bool operator==(const ChunkAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace qm
