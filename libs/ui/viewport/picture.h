#pragma once

#include "render/draw_options.h"
#include "ui/app/picture_state.h"
#include "ui/kit/painter.h"

// The picture of the model, which is drawn again only when it would differ.
namespace qm::ui {

struct GuiApp;

/// Paints the model into `rect`: on the GPU if there is one and the preferences allow it, else on the CPU. Over a
/// photo, the background is left transparent. While the path-traced preview is on, its picture takes the model's place
/// as soon as it has one.
void paint_model(GuiApp& app, const kit::Painter& painter, const kit::Rect& rect, bool over_photo = false);

/// The traced preview's status in a box at the top-left corner of `rect`, while the preview is on; it asks for frames
/// for as long as the preview's picture changes.
void paint_trace_badge(GuiApp& app, const kit::Painter& painter, const kit::Rect& rect);

/// Whether the viewport could trace on the GPU: it draws there, and the device can run the tracer.
bool gpu_path_tracer_available(const GuiApp& app);

/// The options of the model's style, with the window's axes, selection and textures.
DrawOptions window_draw_options(const GuiApp& app);

}  // namespace qm::ui
