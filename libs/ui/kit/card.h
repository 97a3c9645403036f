#pragma once

#include "ui/kit/painter.h"
#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// A block across the available width with `border` around it and a 6-point margin inside, on no fill.
Rect card(Ui& ui, Stroke border, Body body);

}  // namespace qm::ui::kit
