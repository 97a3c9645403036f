#pragma once

#include "model/core/ids.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// The preview sphere, the presets, the physically based values and the maps of one of the model's materials.
void material_pbr_section(GuiApp& app, kit::Ui& ui, MaterialId id);

}  // namespace qm::ui
