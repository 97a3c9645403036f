/*
 * Maps private pages for a text and unmaps them with it; size zero, which mmap refuses, leaves
 * data_ null and nothing to unmap.
 */
#include "base/mapped_text.h"

#include <new>

#include <sys/mman.h>

namespace qm {

MappedText::MappedText(std::size_t size) {
  if (size == 0) return;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(memory);
  size_ = size;
}

MappedText::~MappedText() {
  if (data_) munmap(data_, size_);
}

}  // namespace qm
