#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/check.h"

namespace qm {

/// The ids that a record links to, in order. The first `N` live in the record itself and only a longer list takes a
/// block of its own: a model has millions of such lists, nearly all short, and a block for each would cost an
/// allocation and a memory page apart from its record.
template <class Key, std::uint32_t N>
class LinkList {
  static_assert(std::is_trivially_copyable_v<Key> && N > 0);

 public:
  using value_type = Key;
  using size_type = std::size_t;
  using iterator = Key*;
  using const_iterator = const Key*;

  LinkList() = default;
  LinkList(std::initializer_list<Key> ids) { append(ids.begin(), ids.size()); }
  LinkList(const LinkList& other) { append(other.data(), other.size_); }
  LinkList(LinkList&& other) noexcept { steal(other); }
  LinkList& operator=(const LinkList& other) {
    if (this != &other) {
      size_ = 0;
      append(other.data(), other.size_);
    }
    return *this;
  }
  LinkList& operator=(LinkList&& other) noexcept {
    if (this != &other) {
      release();
      steal(other);
    }
    return *this;
  }
  ~LinkList() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }

  Key* data() { return on_heap() ? storage_.heap : storage_.held; }
  const Key* data() const { return on_heap() ? storage_.heap : storage_.held; }
  Key* begin() { return data(); }
  Key* end() { return data() + size_; }
  const Key* begin() const { return data(); }
  const Key* end() const { return data() + size_; }

  Key& operator[](std::size_t i) { return data()[i]; }
  const Key& operator[](std::size_t i) const { return data()[i]; }
  Key& front() { return data()[0]; }
  Key& back() { return data()[size_ - 1]; }
  const Key& front() const { return data()[0]; }
  const Key& back() const { return data()[size_ - 1]; }

  void reserve(std::size_t count) {
    if (count > capacity_) move_to(count);
  }

  void push_back(Key id) {
    if (size_ == capacity_) move_to(std::size_t{capacity_} * 2);
    data()[size_++] = id;
  }
  Key& emplace_back() {
    push_back(Key{});
    return back();
  }

  /// Puts `id` before `at` and returns where it went.
  Key* insert(const Key* at, Key id) {
    const auto index = static_cast<std::size_t>(at - data());
    push_back(id);
    std::rotate(data() + index, end() - 1, end());
    return data() + index;
  }

  Key* erase(const Key* first, const Key* last) {
    Key* const from = data() + (first - data());
    std::copy(last, static_cast<const Key*>(end()), from);
    size_ -= static_cast<std::uint32_t>(last - first);
    return from;
  }
  Key* erase(const Key* at) { return erase(at, at + 1); }

  void clear() { size_ = 0; }

  /// Takes out every link to `id`, as `std::erase` does for a vector, and says how many there were.
  friend std::size_t erase(LinkList& list, const Key& id) {
    Key* const kept = std::remove(list.begin(), list.end(), id);
    const auto removed = static_cast<std::size_t>(list.end() - kept);
    list.size_ -= static_cast<std::uint32_t>(removed);
    return removed;
  }

  friend bool operator==(const LinkList& a, const LinkList& b) { return std::ranges::equal(a, b); }

 private:
  bool on_heap() const { return capacity_ > N; }

  void append(const Key* ids, std::size_t count) {
    reserve(size_ + count);
    std::copy_n(ids, count, data() + size_);
    size_ += static_cast<std::uint32_t>(count);
  }

  void move_to(std::size_t capacity) {
    QM_CHECK(capacity <= std::numeric_limits<std::uint32_t>::max());
    Key* const block = std::allocator<Key>().allocate(capacity);
    std::copy_n(data(), size_, block);
    release();
    storage_.heap = block;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }

  void release() {
    if (on_heap()) std::allocator<Key>().deallocate(storage_.heap, capacity_);
    capacity_ = N;
  }

  void steal(LinkList& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.on_heap()) {
      storage_.heap = other.storage_.heap;
    } else {
      std::copy_n(other.storage_.held, other.size_, storage_.held);
    }
    other.size_ = 0;
    other.capacity_ = N;
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = N;
  union Storage {
    Storage() {}
    Key held[N];
    Key* heap;
  } storage_;
};

}  // namespace qm
