#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace qm {

/// Whether `pointer` alone holds what it points to. When it does, all that the last other holder did with it, perhaps
/// on another thread until a moment ago, comes before what the caller does next.
template <class T>
bool held_alone(const std::shared_ptr<T>& pointer) {
  if (pointer.use_count() != 1) return false;
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer does not see fences. It sees the same acquire in the increment of the count by a passing copy,
  // which reads what the other holder's decrement released.
  (void)std::shared_ptr<T>(pointer);
#else
  // The other holder's decrement of the count released what it did; the count was read relaxed, so acquire it here.
  std::atomic_thread_fence(std::memory_order_acquire);
#endif
  return true;
}

/// Write access to what `pointer` holds, after replacing it by a private copy if anyone else holds it too.
template <class T>
T& unshare(std::shared_ptr<T>& pointer) {
  if (!held_alone(pointer)) pointer = std::make_shared<T>(std::as_const(*pointer));
  return *pointer;
}

/// A large value that copies share until one of them writes. It compares by content.
template <class T>
class Shared {
 public:
  using element_type = T;

  Shared() : Shared(T{}) {}
  Shared(T value) : value_(std::make_shared<T>(std::move(value))) {}
  /// Holds the value `value` points to, which must not be null, together with its other holders: `edit` copies it
  /// while they hold it too.
  explicit Shared(std::shared_ptr<T> value) : value_(std::move(value)) {}
  // No moves: a `Shared` always has a value.
  Shared(const Shared&) = default;
  Shared& operator=(const Shared&) = default;

  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  T& edit() { return unshare(value_); }

  /// True when both hold the very same value, which proves that neither was written since the copy.
  bool shares_all_with(const Shared& other) const { return value_ == other.value_; }
  bool operator==(const Shared& other) const { return shares_all_with(other) || *value_ == *other.value_; }

 private:
  std::shared_ptr<T> value_;
};

}  // namespace qm
