#pragma once

#include <chrono>
#include <cstdint>

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// What real time the frames take.
struct FrameTiming {
  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();  ///< The present frame.
  double ui_ms = 0;                                                                ///< The last drawing pass.
  std::uint64_t passes = 0;                                                        ///< Drawing passes finished.

  double elapsed_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  }
};

/// One frame of the window: first all that must happen before anything is drawn, then the drawing.
void run_frame(GuiApp& app, kit::Context& context);

/// Sets the application's clock and theme for a new frame. `run_frame` begins with it.
void start_frame(GuiApp& app, kit::Context& context);

}  // namespace qm::ui
