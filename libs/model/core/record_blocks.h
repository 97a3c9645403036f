#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace qm {

/// Memory for the records of the stores' chunks, kept apart from the rest of the heap in slabs of blocks of one size.
/// A model holds its records for long while an edit or a reader makes and drops many small blocks of its own; from one
/// heap, each record block laid down among those would leave their room in holes that later requests walk, and every
/// copy of a chunk would take the allocator's slow path for large blocks. Any thread may free what another took.
void* allocate_record_block(std::size_t bytes);
void free_record_block(void* block, std::size_t bytes) noexcept;

/// The largest alignment that record blocks keep.
inline constexpr std::size_t kRecordBlockAlignment = 16;

/// Lets a container take its storage from the record blocks.
template <class T>
struct RecordAllocator {
  static_assert(alignof(T) <= kRecordBlockAlignment);
  using value_type = T;

  RecordAllocator() = default;
  template <class U>
  RecordAllocator(const RecordAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_record_block(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { free_record_block(block, count * sizeof(T)); }

  template <class U>
  bool operator==(const RecordAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace qm
