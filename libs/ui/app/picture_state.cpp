/*
 * Answers questions about the graphics card from the viewport's PictureState, and gives a sample
 * count only while the last path was Gpu, whatever gpu_samples still holds.
 */
#include "ui/app/picture_state.h"

#include "desktop/window.h"
#include "ui/app/gui_app.h"

namespace qm::ui {

bool gpu_device_usable(const GuiApp& app) {
  return app.window && app.window->has_gpu() && !app.state<PictureState>().gpu_failed;
}

DrawPath draw_path(const GuiApp& app) { return app.state<PictureState>().path; }

std::optional<int> gpu_sample_count(const GuiApp& app) {
  const PictureState& state = app.state<PictureState>();
  if (state.path != DrawPath::Gpu) return std::nullopt;
  return state.gpu_samples;
}

}  // namespace qm::ui
