#pragma once

#include "json/fwd.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// Entity Info's part for a selected plant: what it is, how old and large it is at the garden time, and fields for its
/// planting year and size. `info` is {"id": "i3", "plant": the plant's information}; without a "plant" object it
/// draws nothing.
void draw_plant_card(GuiApp& app, kit::Ui& ui, const Json& info);

}  // namespace qm::ui
