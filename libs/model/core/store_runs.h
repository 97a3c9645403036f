#pragma once

#include <cstddef>
#include <cstdint>

#include "model/core/chunked_store.h"

namespace qm {

/// Splits the records of a store into runs of consecutive ids, about `run_length` records each where the ids up to
/// `last_id` are dense, so that the runs can be walked side by side without listing the ids first. The last run also
/// takes every id above `last_id`, so that no record is left out however the ids lie.
template <class Key, class Record>
class StoreRuns {
 public:
  using Store = ChunkedStore<Key, Record>;

  StoreRuns(const Store& store, std::uint64_t last_id, std::size_t run_length)
      : store_(store), count_(store.size() / run_length + 1), width_(last_id / count_ + 1) {}

  std::size_t size() const { return count_; }

  /// The records of run `run`, ascending: `for (const auto& [id, record] : runs.records(run))`.
  auto records(std::size_t run) const {
    using Iterator = typename Store::Iterator;
    struct End {
      std::uint64_t first_id_beyond;
      bool last;
      bool operator==(const Iterator& at) const {
        return at == Iterator{} || (!last && (*at).first.value >= first_id_beyond);
      }
    };
    struct Range {
      Iterator first;
      End beyond;
      Iterator begin() const { return first; }
      End end() const { return beyond; }
    };
    const std::uint64_t first_id = run * width_;
    return Range{store_.from(Key{first_id}), {first_id + width_, run + 1 == count_}};
  }

 private:
  const Store& store_;
  std::size_t count_;
  std::uint64_t width_;
};

}  // namespace qm
