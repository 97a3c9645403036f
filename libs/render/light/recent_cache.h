#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qm {

/// Keeps the few most recently used results of a slow computation, for any thread. The lock is never held while a
/// value is built, so two threads that miss together both build it.
template <class Key, class Value>
class RecentCache {
 public:
  explicit RecentCache(std::size_t capacity) : capacity_(capacity) {}

  /// The value kept for `key`, or else what `build()` returns, which is then kept.
  template <class Build>
  std::shared_ptr<const Value> get(const Key& key, Build build) {
    if (auto kept = find(key)) return kept;
    auto value = std::make_shared<const Value>(build());
    const std::scoped_lock lock(mutex_);
    if (entries_.size() == capacity_) entries_.erase(entries_.begin());
    entries_.emplace_back(key, value);
    return value;
  }

 private:
  using Entry = std::pair<Key, std::shared_ptr<const Value>>;

  std::shared_ptr<const Value> find(const Key& key) {
    const std::scoped_lock lock(mutex_);
    const auto found = std::ranges::find(entries_, key, &Entry::first);
    if (found == entries_.end()) return nullptr;
    std::rotate(found, found + 1, entries_.end());
    return entries_.back().second;
  }

  std::size_t capacity_;
  std::mutex mutex_;
  std::vector<Entry> entries_;  ///< Least recently used first.
};

}  // namespace qm
