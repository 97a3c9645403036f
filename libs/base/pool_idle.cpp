/*
 * Keeps the idle hooks in a fixed array of atomic slots, filled from the front and never emptied
 * again, so setting and running them takes no lock and the first empty slot ends the list.
 */
#include "base/pool_idle.h"

#include <array>
#include <atomic>

#include "base/check.h"

namespace qm {
namespace {

using PoolIdleHook = void (*)();
std::array<std::atomic<PoolIdleHook>, kMaxPoolIdleHooks> idle_hooks{};

}  // namespace

void on_pool_thread_idle(void (*hook)()) {
  for (std::atomic<PoolIdleHook>& slot : idle_hooks) {
    PoolIdleHook empty = nullptr;
    // A failed exchange leaves the slot's own hook in `empty`, which is how a hook set twice is
    // noticed.
    if (slot.compare_exchange_strong(empty, hook, std::memory_order_acq_rel) || empty == hook) return;
  }
  throw_internal_fault("more hooks for the pool going idle than it keeps");
}

bool pool_thread_idle_watched() { return idle_hooks[0].load(std::memory_order_acquire) != nullptr; }

void run_pool_thread_idle_hooks() {
  for (const std::atomic<PoolIdleHook>& slot : idle_hooks) {
    const PoolIdleHook hook = slot.load(std::memory_order_acquire);
    if (!hook) return;
    hook();
  }
}

}  // namespace qm
