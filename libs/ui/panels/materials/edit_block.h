#pragma once

#include "model/core/ids.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// The name, colour, opacity and texture of one of the model's materials.
void material_edit_block(GuiApp& app, kit::Ui& ui, MaterialId id);

}  // namespace qm::ui
