#pragma once

namespace qm {

/// Has each thread of the pool that runs the parallel loops call `hook` when it runs out of loop work and goes idle,
/// so that what it keeps for its next task goes back while none is coming. Set as the program starts; each hook set
/// is called, in the order they were set, and setting one twice has no effect. At most `kMaxPoolIdleHooks` are kept.
void on_pool_thread_idle(void (*hook)());
inline constexpr int kMaxPoolIdleHooks = 4;

/// Whether a hook is set, so that the pool's going idle is worth watching.
bool pool_thread_idle_watched();

/// Calls each hook that `on_pool_thread_idle` set; on a pool thread that has gone idle.
void run_pool_thread_idle_hooks();

}  // namespace qm
