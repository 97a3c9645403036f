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

/// Catches the errors of the calls made while it is open, which then are not reported as faults. Scopes nest; the
/// innermost catches.
class GpuErrorScope {
 public:
  GpuErrorScope();
  GpuErrorScope(const GpuErrorScope&) = delete;
  GpuErrorScope& operator=(const GpuErrorScope&) = delete;
  ~GpuErrorScope();

  /// The first error the driver reported, or "Out of Memory" when memory was all it lacked; none without errors.
  std::optional<std::string> close();

 private:
  bool open_ = true;
  bool was_synchronous_ = false;
};

/// What draws, such as "llvmpipe (LLVM 15.0.6, 256 bits)".
std::string gpu_name();

}  // namespace qm::desktop
