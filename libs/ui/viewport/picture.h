#pragma once

#include <optional>

#include "base/words.h"
#include "render/draw_options.h"
#include "ui/kit/painter.h"

// The picture of the model, which is drawn again only when it would differ.
namespace qm::ui {

struct GuiApp;

enum class DrawPath { None, Gpu, Cpu };

/// Paints the model into `rect`: on the GPU if there is one and the preferences allow it, else on the CPU. Over a
/// photo, the background is left transparent. While the path-traced preview is on, its picture takes the model's place
/// as soon as it has one.
void paint_model(GuiApp& app, const kit::Painter& painter, const kit::Rect& rect, bool over_photo = false);

/// The traced preview's status in a box at the top-left corner of `rect`, while the preview is on; it asks for frames
/// for as long as the preview's picture changes.
void paint_trace_badge(GuiApp& app, const kit::Painter& painter, const kit::Rect& rect);

/// Whether the viewport could trace on the GPU: it draws there, and the device can run the tracer.
bool gpu_path_tracer_available(const GuiApp& app);

/// Whether the window's graphics card is there to draw and trace on: the window has OpenGL 4.5, and the viewport has
/// not given the card up for a picture that it could not draw there. It holds from the start, before any picture, and
/// whatever the preference for drawing the viewport.
bool gpu_device_usable(const GuiApp& app);

/// How the last frame was drawn.
DrawPath draw_path(const GuiApp& app);

/// The samples to a pixel; none unless the GPU drew the last frame.
std::optional<int> gpu_sample_count(const GuiApp& app);

/// The options of the model's style, with the window's axes, selection and textures.
DrawOptions window_draw_options(const GuiApp& app);

}  // namespace qm::ui

template <>
struct qm::Words<qm::ui::DrawPath> {
  using enum ui::DrawPath;
  static constexpr Word<ui::DrawPath> table[]{{None, "none"}, {Gpu, "gpu"}, {Cpu, "cpu"}};
};
