#pragma once

#include "ui/kit/painter.h"

namespace qm::ui {

struct GuiApp;

/// Paints all that lies flat over the picture of the model: annotations, section planes, the boxes of the open group
/// and the selection, what the tool shows, and the rubber band.
void paint_overlay(const GuiApp& app, const kit::Painter& painter, const kit::Rect& rect);

}  // namespace qm::ui
