#include "base/pool_idle.h"

#include <atomic>

namespace qm {
namespace {

std::atomic<PoolIdleHook> idle_hook = nullptr;

}  // namespace

void on_pool_thread_idle(void (*hook)()) { idle_hook.store(hook, std::memory_order_release); }

PoolIdleHook pool_thread_idle_hook() { return idle_hook.load(std::memory_order_acquire); }

}  // namespace qm
