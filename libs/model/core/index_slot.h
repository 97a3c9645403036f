#pragma once

#include <memory>
#include <mutex>

namespace qm {

struct Entities;
class SpatialIndex;

/// Where a container keeps its spatial index. The index is built by the first query and catches up with the records
/// by itself, so nothing that writes records has to think of it. Copies of a container share it, even when it is
/// built after they were made, so that it outlives an undo. Safe under concurrent readers.
class IndexSlot {
 public:
  IndexSlot() = default;
  IndexSlot(const IndexSlot& other) : shared_(other.share()) {}
  IndexSlot(IndexSlot&& other) noexcept : shared_(std::move(other.shared_)) {}
  IndexSlot& operator=(IndexSlot other) noexcept {
    shared_ = std::move(other.shared_);
    return *this;
  }

  /// The index of `owner`, the container that holds this slot, as its records are now. Valid until its next write.
  const SpatialIndex& current(const Entities& owner) const;

  bool is_built() const;

 private:
  struct Shared;

  std::shared_ptr<Shared> share() const;

  mutable std::mutex mutex_;
  mutable std::shared_ptr<Shared> shared_;
};

}  // namespace qm
