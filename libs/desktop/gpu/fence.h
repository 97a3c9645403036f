#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

struct __GLsync;

namespace qm::desktop {

/// Where the GPU's work stands at a fence.
enum class FenceState : std::uint8_t { Pending, Passed, Failed };

/// A mark in the GPU's queue of work that is passed once all that was asked before it is done. The default one holds
/// no mark and counts as passed.
class GpuFence {
 public:
  /// After all the work asked so far. Holds no mark when the driver could not place one.
  static GpuFence after_queued_work();

  /// Hands the driver the work asked so far and waits at most `timeout` for the mark. Once passed or failed, the mark
  /// is let go.
  FenceState wait(std::chrono::nanoseconds timeout);

  explicit operator bool() const { return fence_ != nullptr; }

 private:
  struct Release {
    void operator()(__GLsync* fence) const;
  };

  std::unique_ptr<__GLsync, Release> fence_;
};

}  // namespace qm::desktop
