#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The GPU's errors do not come back from the calls that cause them. They are recorded, and asked for once a frame.
namespace qm::desktop {

struct GpuFault {
  std::string message;  ///< Of the latest.
  std::uint64_t error_count = 0;
  bool lost = false;  ///< The device is gone, with all that was on it.
};

/// Starts recording the faults of the current context, from none.
void watch_gpu_faults();

/// One report for all that has happened since the last call.
std::optional<GpuFault> poll_gpu_fault();

/// What draws, such as "llvmpipe (LLVM 15.0.6, 256 bits)".
std::string gpu_name();

}  // namespace qm::desktop
