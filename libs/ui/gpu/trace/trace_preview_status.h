#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace qm::ui {

/// How the path-traced preview stands, as its status line and the window's inspection show it.
struct TracePreviewStatus {
  std::optional<std::string> error;
  std::string device;  ///< "gpu", "cpu" or empty.
  std::uint32_t width = 0, height = 0;
  double samples_per_second = 0;
  std::uint32_t samples_done = 0, target_samples = 0;
  std::uint32_t samples_per_step = 0;  ///< 1 on the processor.
  bool finished = false, denoised = false;
  bool operator==(const TracePreviewStatus&) const = default;
};

/// The status, shared between the preview, its processor thread and the graphics card's frames.
struct SharedPreviewStatus {
  std::mutex lock;
  TracePreviewStatus status;

  TracePreviewStatus read() {
    const std::lock_guard held(lock);
    return status;
  }
};

}  // namespace qm::ui
