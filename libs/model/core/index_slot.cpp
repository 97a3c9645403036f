#include "model/core/index_slot.h"

#include <atomic>

#include "model/core/shared.h"
#include "model/topology/spatial_index.h"

namespace qm {

/// Filled once, by whichever of its holders asks first. After that only a sole holder changes it.
struct IndexSlot::Shared {
  std::once_flag filled;
  std::atomic<bool> is_built = false;
  std::unique_ptr<SpatialIndex> index;

  template <class Source>
  void fill_from(const Source& source) {
    std::call_once(filled, [&] {
      index = std::make_unique<SpatialIndex>(source);
      is_built = true;
    });
  }
};

std::shared_ptr<IndexSlot::Shared> IndexSlot::share() const {
  const std::lock_guard lock(mutex_);
  if (!shared_) shared_ = std::make_shared<Shared>();
  return shared_;
}

const SpatialIndex& IndexSlot::current(const Entities& owner) const {
  const std::lock_guard lock(mutex_);
  if (!shared_) shared_ = std::make_shared<Shared>();
  shared_->fill_from(owner);
  if (shared_->index->describes(owner)) return *shared_->index;

  // The last other holder may have been searching on another thread until a moment ago.
  if (!held_alone(shared_)) {
    auto own = std::make_shared<Shared>();
    own->fill_from(*shared_->index);
    shared_ = std::move(own);
  }
  shared_->index->catch_up(owner);
  return *shared_->index;
}

bool IndexSlot::is_built() const {
  const std::lock_guard lock(mutex_);
  return shared_ && shared_->is_built;
}

}  // namespace qm
