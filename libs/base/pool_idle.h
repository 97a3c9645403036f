#pragma once

namespace qm {

/// Has each thread of the pool that runs the parallel loops call `hook` when it runs out of loop work and goes idle,
/// so that what it keeps for its next task goes back while none is coming. Set as the program starts; a later call
/// replaces the hook.
void on_pool_thread_idle(void (*hook)());

/// The hook that `on_pool_thread_idle` set, or null.
using PoolIdleHook = void (*)();
PoolIdleHook pool_thread_idle_hook();

}  // namespace qm
