#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

namespace qm {

/// A text in memory of its own, mapped apart from the heap: the pages of it that a reader gives back as it goes
/// (`release_pages`) are never those that the allocator keeps for what is read from it.
class MappedText {
 public:
  MappedText() = default;
  /// Room for `size` bytes whose contents are not set. Throws `std::bad_alloc` where the memory cannot be had.
  explicit MappedText(std::size_t size);
  MappedText(MappedText&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedText& operator=(MappedText other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~MappedText();

  char* data() { return data_; }
  std::size_t size() const { return size_; }
  std::span<char> bytes() { return {data_, size_}; }
  std::string_view text() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace qm
