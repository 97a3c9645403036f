#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace qm::ui {

/// How many values all `Cached` together have made: a frame in which nothing changed makes none.
inline std::atomic<std::uint64_t> cached_values_made{0};

/// A value that is made again only when its key is another, so that no frame walks the model. The key is one of the
/// session's revisions, or a tuple of one with whatever else the value depends on.
///
///     const auto& rows = panel.rows.get(session.geometry_revision, [&] { return list_rows(session.model); });
template <class Value, class Key = std::uint64_t>
class Cached {
 public:
  template <class Make>
  const Value& get(const Key& key, Make&& make) {
    if (!entry_ || entry_->first != key) {
      entry_.emplace(key, make());
      cached_values_made.fetch_add(1, std::memory_order_relaxed);
    }
    return entry_->second;
  }

  void forget() { entry_.reset(); }

 private:
  std::optional<std::pair<Key, Value>> entry_;
};

}  // namespace qm::ui
