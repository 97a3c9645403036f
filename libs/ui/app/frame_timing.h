#pragma once

#include <chrono>
#include <cstdint>

namespace qm::ui {

/// What real time the frames take.
struct FrameTiming {
  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();  ///< The present frame.
  double ui_ms = 0;                                                                ///< The last drawing pass.
  std::uint64_t passes = 0;                                                        ///< Drawing passes finished.

  double elapsed_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  }
};

}  // namespace qm::ui
