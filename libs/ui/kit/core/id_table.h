#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qm::ui::kit {

/// Values by widget id in one block of slots, found by probing from the id's own bits, so that the look-ups of a
/// frame touch a few neighbouring slots rather than nodes scattered over the heap. A value moves when the table grows:
/// hold none across a look-up.
template <class Value>
class IdTable {
 public:
  IdTable() : slots_(kFirstCapacity) {}

  /// The value under `id`, made with its defaults on first use.
  Value& operator[](std::uint64_t id) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    Slot& slot = slots_[find_slot(id)];
    if (!slot.used) {
      slot = {id, true, Value{}};
      ++count_;
    }
    return slot.value;
  }

  /// The value under `id`, or none.
  Value* find(std::uint64_t id) {
    Slot& slot = slots_[find_slot(id)];
    return slot.used ? &slot.value : nullptr;
  }

  /// Forgets the values for which `keep` does not hold.
  template <class Keep>
  void keep_if(Keep keep) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.size()));
    count_ = 0;
    for (Slot& slot : old) {
      if (slot.used && keep(std::as_const(slot.value))) place(std::move(slot));
    }
  }

  std::size_t size() const { return count_; }

 private:
  struct Slot {
    std::uint64_t id = 0;
    bool used = false;
    Value value{};
  };

  /// Ids are hashes already, but of texts and small numbers that differ in few bits: they are stirred once more.
  static constexpr std::uint64_t kStir = 0x9e3779b97f4a7c15;
  static constexpr std::size_t kFirstCapacity = 64;

  /// The slot that holds `id`, or the free one where it goes.
  std::size_t find_slot(std::uint64_t id) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>((id * kStir) >> 32) & mask;
    while (slots_[at].used && slots_[at].id != id) at = (at + 1) & mask;
    return at;
  }

  void place(Slot&& slot) {
    slots_[find_slot(slot.id)] = std::move(slot);
    ++count_;
  }

  void grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(2 * slots_.size()));
    count_ = 0;
    for (Slot& slot : old) {
      if (slot.used) place(std::move(slot));
    }
  }

  /// A power of two, at most half full.
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace qm::ui::kit
