#pragma once

#include <optional>

#include "base/words.h"

// How the viewport drew its last picture, and whether the graphics card is still there to draw on. The viewport keeps
// it; the parts that offer the card to the user (the preferences, the Render window) read it.
namespace qm::ui {

struct GuiApp;

enum class DrawPath { None, Gpu, Cpu };

/// Kept in `app.state<PictureState>()`.
struct PictureState {
  DrawPath path = DrawPath::None;  ///< How the last picture was drawn; none before the first.
  std::optional<int> gpu_samples;  ///< The samples to a pixel of the last picture, when the GPU drew it.
  bool gpu_failed = false;         ///< The viewport has given the card up for a picture that it could not draw there.
};

/// Whether the window's graphics card is there to draw and trace on: the window has OpenGL 4.5, and the viewport has
/// not given the card up for a picture that it could not draw there. It holds from the start, before any picture, and
/// whatever the preference for drawing the viewport.
bool gpu_device_usable(const GuiApp& app);

/// How the last frame was drawn.
DrawPath draw_path(const GuiApp& app);

/// The samples to a pixel; none unless the GPU drew the last frame.
std::optional<int> gpu_sample_count(const GuiApp& app);

}  // namespace qm::ui

template <>
struct qm::Words<qm::ui::DrawPath> {
  using enum ui::DrawPath;
  static constexpr Word<ui::DrawPath> table[]{{None, "none"}, {Gpu, "gpu"}, {Cpu, "cpu"}};
};
