#pragma once

#include "ui/kit/painter.h"

namespace qm::ui {

struct GuiApp;
namespace kit {
class Ui;
}

/// Paints all that lies flat over the picture of the model: annotations, section planes, the boxes of the open group
/// and the selection, what the tool and the extensions show, and the rubber band. `painter` paints into the draw list
/// of `ui`, in which the extensions' overlays are kept as blocks while the view and the overlays stay the same.
void paint_overlay(const GuiApp& app, kit::Ui& ui, const kit::Painter& painter, const kit::Rect& rect);

}  // namespace qm::ui
